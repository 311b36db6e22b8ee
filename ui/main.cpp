// meshmill: the "Convert Solids" window.

#include <QApplication>

#include "core/numbers.h"
#include "ui/Main.h"

int main(int argc, char** argv) {
    // The user's decimal separator is read once, before anything is shown.
    meshmill::LoadDecimalMark();
    QApplication application(argc, argv);
    Form1 = new TForm1;
    Form1->show();
    application.exec();
    delete Form1;
    return 0;
}
