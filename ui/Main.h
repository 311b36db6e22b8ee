#pragma once
// The one window of the program: file fields, options, Convert, status line and bounds grid.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "core/convert.h"
#include "ui/Platform.h"

class TForm1 : public QWidget, public meshmill::StatusSink {
public:
    // Builds every control of the layout, then runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // In the order of the layout description; created with the window and destroyed with it.
    QLineEdit* EdFNamIn;
    QLineEdit* EdFNamOut;
    QPushButton* BnFNamIn;
    QPushButton* BnFNamOut;
    meshmill::ui::TOpenDialog* OpenDialog1;
    QPushButton* Button1;
    meshmill::ui::TSaveDialog* SaveDialog1;
    QCheckBox* CheckBox1;
    QLabel* Label1;
    QLabel* Label2;
    meshmill::ui::TStringGrid* StringGrid1;
    QLabel* Label3;
    QCheckBox* CheckBox2;
    meshmill::ui::TBevel* Bevel1;
    meshmill::ui::TBevel* Bevel2;
    meshmill::ui::TBevel* Bevel3;
    QLineEdit* Edit1;
    QCheckBox* CheckBox3;

    void BnFNamInClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    void BnFNamOutClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);

    // Bounds into the grid, "converting " and StatusName into the status line, then an
    // immediate repaint: a run handles no events, so this is all the progress the user sees.
    // Repaints come at most about 60 times a second; a status left unpainted by that is painted
    // before the Convert handler returns, also when the run failed.
    void ShowStatus() override;

private:
    void Browse(meshmill::ui::TFileDialog& dialog, QObject* Sender);
    void PaintStatus();
    void PaintPendingStatus();

    QElapsedTimer sincePaint_;
    bool statusPending_ = false;
};

// The one window, set as soon as it starts being built.
extern TForm1* Form1;

// What the window shows of the runs and keeps between them; each run is handed them. The bound
// points are created, zero, in FormCreate and released in FormDestroy; the status name carries
// the last run's last name into the next run's first status.
extern std::unique_ptr<meshmill::T3Pnt> MaxPnt;
extern std::unique_ptr<meshmill::T3Pnt> MinPnt;
extern meshmill::ShortLine StatusName;
