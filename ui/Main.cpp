/*
 * Builds the converter window, starts a conversion when Convert is pressed and shows its progress.
 * The constructor creates and wires the controls, then has FormCreate label the grid and allocate
 * the bounds. Button1Click reads the fields and hands ConvertFile the window itself along with the
 * global bounds and status line, which ShowStatus turns into grid cells and label text. Painting
 * is limited to about 60 times a second, so a status may be held back until Button1Click paints it
 * at the end.
 */
#include "ui/Main.h"

#include <QFile>
#include <QFont>
#include <QString>

#include <string>

#include "core/text.h"
#include "core/records.h"
#include "core/status.h"

using meshmill::ui::Dispatch;

TForm1* Form1 = nullptr;
// Both points exist from FormCreate to FormDestroy; Button1Click and ShowStatus dereference them
// unchecked, so neither may run outside that span.
std::unique_ptr<meshmill::T3Pnt> MaxPnt;
std::unique_ptr<meshmill::T3Pnt> MinPnt;
meshmill::ShortLine StatusName;

namespace {

// Goes by way of UTF-8 because that is what fromStdString expects; raw ANSI bytes above 127 would
// come out garbled.
QString FromAnsi(std::string_view ansi) { return QString::fromStdString(meshmill::Utf8FromAnsi(ansi)); }

// Returns the pointer in its own type, so a control can be created, placed and assigned in one
// expression.
template <class Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                        int height) {
    auto* button = Place(new QPushButton(QString::fromUtf8(caption), parent), name, left, top, width, height);
    button->setAutoDefault(false);  // Enter on a focused button starts nothing
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height) {
    auto* label = Place(new QLabel(QString::fromUtf8(caption), parent), name, left, top, width, height);
    // Under Qt's default AutoText, a text that looks like HTML would be rendered as markup instead
    // of shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    Form1 = this;
    setWindowTitle(QStringLiteral("Convert Solids"));
    // 435 x 390 outside a frame of 4 pixels a side and a 19 pixel caption.
    move(200, 92);
    resize(427, 362);
    QFont font(QStringLiteral("Arial"));
    // Sized in pixels, like the fixed geometry below, so the text does not outgrow its controls on
    // a screen with another DPI.
    font.setPixelSize(13);
    setFont(font);

    // Creation order is the layout's; it stacks the controls and the bevels only draw outlines.
    Bevel3 = Place(new meshmill::ui::TBevel(this), "Bevel3", 8, 248, 409, 105);
    Label1 = MakeLabel(this, "Label1", "Input File (Render *.slp)", 16, 12, 136, 16);
    Label2 = MakeLabel(this, "Label2", "Output File (POV-Ray *.pov)", 16, 68, 163, 16);
    Label3 = MakeLabel(this, "Label3", "", 16, 256, 313, 25);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3->setWordWrap(true);
    Bevel1 = Place(new meshmill::ui::TBevel(this), "Bevel1", 8, 8, 409, 113);
    Bevel2 = Place(new meshmill::ui::TBevel(this), "Bevel2", 8, 128, 409, 113);
    EdFNamIn = Place(new QLineEdit(this), "EdFNamIn", 16, 32, 313, 24);
    EdFNamOut = Place(new QLineEdit(this), "EdFNamOut", 16, 88, 313, 24);
    BnFNamIn = MakeButton(this, "BnFNamIn", "Browse", 336, 32, 73, 25);
    BnFNamOut = MakeButton(this, "BnFNamOut", "Browse", 336, 88, 73, 25);
    Button1 = MakeButton(this, "Button1", "Convert", 336, 256, 73, 89);
    CheckBox1 = Place(new QCheckBox(QString::fromUtf8("rotate -90\u00B0 about X"), this), "CheckBox1", 16, 136, 169, 17);
    StringGrid1 = Place(new meshmill::ui::TStringGrid(this, 4, 3, 76, 18), "StringGrid1", 18, 286, 310, 58);
    CheckBox2 = Place(new QCheckBox(QStringLiteral("smooth facets"), this), "CheckBox2", 16, 160, 209, 17);
    Edit1 = Place(new QLineEdit(this), "Edit1", 16, 208, 393, 24);
    CheckBox3 = Place(new QCheckBox(QStringLiteral("add common manipulation string"), this), "CheckBox3", 16, 184,
                      393, 17);

    OpenDialog1 = new meshmill::ui::TOpenDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->Filter = QStringLiteral("Render-Files|*.slp|All Files|*.*");
    SaveDialog1 = new meshmill::ui::TSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->Filter = QStringLiteral("POV-Ray-Files|*.pov|All Files|*.*");
    SaveDialog1->DefaultExt = QStringLiteral("pov");

    // The tab order does not follow the screen: the grid comes between the rotate and smooth boxes,
    // and the manipulation text before its check box.
    QWidget* const tabOrder[] = {EdFNamIn, EdFNamOut, BnFNamIn, BnFNamOut, Button1,
                                 CheckBox1, StringGrid1, CheckBox2, Edit1, CheckBox3};
    // Each call puts one control right after its predecessor, so the pairs must be linked from
    // front to back: ten controls, nine calls.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(BnFNamIn, &QPushButton::clicked, this, [this] { Dispatch([this] { BnFNamInClick(BnFNamIn); }); });
    connect(BnFNamOut, &QPushButton::clicked, this, [this] { Dispatch([this] { BnFNamOutClick(BnFNamOut); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Dispatch([this] { Button1Click(Button1); }); });

    // Comes last because FormCreate writes into StringGrid1, which must exist by then.
    Dispatch([this] { FormCreate(this); });
}

TForm1::~TForm1() {
    FormDestroy(this);
    // A window created later has taken over Form1, and its pointer must survive this one's end.
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate(QObject* /*Sender*/) {
    // SetCells takes the column first, then the row: (0, 1) is the left heading of the first value
    // row.
    StringGrid1->SetCells(0, 1, QStringLiteral("Min"));
    StringGrid1->SetCells(0, 2, QStringLiteral("Max"));
    StringGrid1->SetCells(1, 0, QStringLiteral("X"));
    StringGrid1->SetCells(2, 0, QStringLiteral("Y"));
    StringGrid1->SetCells(3, 0, QStringLiteral("Z"));
    MaxPnt = std::make_unique<meshmill::T3Pnt>();
    MinPnt = std::make_unique<meshmill::T3Pnt>();
}

void TForm1::FormDestroy(QObject* /*Sender*/) {
    MaxPnt.reset();
    MinPnt.reset();
}

void TForm1::BnFNamInClick(QObject* Sender) { Browse(*OpenDialog1, Sender); }

void TForm1::BnFNamOutClick(QObject* Sender) { Browse(*SaveDialog1, Sender); }

void TForm1::Browse(meshmill::ui::TFileDialog& dialog, QObject* Sender) {
    // Confirmed or not, the field gets the dialog's name: after Cancel the one confirmed last.
    dialog.Execute();
    // Any sender but BnFNamIn selects the output field, so callers must pass the button that
    // belongs to the dialog.
    QLineEdit* field = Sender == BnFNamIn ? EdFNamIn : EdFNamOut;
    field->setText(dialog.FileName);
}

void TForm1::Button1Click(QObject* /*Sender*/) {
    // Names go to the file system in its own encoding; the manipulation text lands in the
    // Windows-1252 output file.
    const std::string input = QFile::encodeName(EdFNamIn->text().left(255)).toStdString();
    // The cut counts UTF-16 units before encoding, so the encoded name can exceed 255 bytes: 255
    // times "ä" gives 510 in UTF-8.
    const std::string output = QFile::encodeName(EdFNamOut->text().left(255)).toStdString();
    const std::string manipText = meshmill::AnsiFromUtf8(Edit1->text().left(255).toStdString());
    try {
        meshmill::ConvertFile(input, output, CheckBox1->isChecked(), CheckBox2->isChecked(),
                              CheckBox3->isChecked(), manipText, *this,
                              {*MaxPnt, *MinPnt, StatusName});
    } catch (...) {
        // A failed run also shows the last status it reached before the exception travels on to
        // Dispatch.
        PaintPendingStatus();
        throw;
    }
    PaintPendingStatus();
}

void TForm1::ShowStatus() {
    // Minimum first here, but maximum first in the ConvertFile call; both are T3Pnt, so a swap
    // would compile unnoticed.
    const auto rows = meshmill::BoundsRows(*MinPnt, *MaxPnt, CheckBox1->isChecked());
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) StringGrid1->SetCells(col + 1, row + 1, FromAnsi(rows[row][col]));
    // StatusName holds ANSI text, hence the same conversion as for the cells.
    Label3->setText(FromAnsi(meshmill::StatusText(StatusName)));
    // A repaint costs milliseconds; thousands a second would slow a run of many small solids
    // to a crawl and show nothing an eye could follow.
    constexpr qint64 kFrameNanoseconds = 1'000'000'000 / 60;
    // The timer is invalid until the first paint, so the first status appears at once. With a
    // paint finished at 0 ms, a status at 5 ms is marked pending and one at 17 ms is painted, the
    // limit being 16.67 ms.
    if (!sincePaint_.isValid() || sincePaint_.nsecsElapsed() >= kFrameNanoseconds) PaintStatus();
    else statusPending_ = true;
}

void TForm1::PaintStatus() {
    // repaint() draws before it returns, whereas update() would wait for control to get back to
    // the event loop. Starting the clock afterwards keeps the drawing time out of the interval.
    repaint();
    sincePaint_.start();
    statusPending_ = false;
}

void TForm1::PaintPendingStatus() {
    if (statusPending_) PaintStatus();
}
