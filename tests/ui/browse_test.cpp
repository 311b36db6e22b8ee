// The two Browse commands driving the real file dialogs: each dialog proposes only the name last
// confirmed in it, and the field gets that name whether the dialog was confirmed or cancelled.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "window_fixture.h"

namespace meshmill::test {
namespace {

// What a file dialog looked like when it came up.
struct DialogSeen {
    // Counts up over all steps given the same struct, while the other fields keep just the latest
    // dialog's state.
    int Count = 0;
    QStringList Filters;
    QString SelectedFilter;
    QString Proposed;  // the file name field
    QString Directory;
    QFileDialog::FileMode Mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode Accept = QFileDialog::AcceptOpen;
    QString DefaultSuffix;
    bool ConfirmsOverwrite = false;
};

// Finds the line edit by the object name Qt gives it in its own widget dialog. A native platform
// dialog has no such child, and the result would be null.
QLineEdit* NameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

// The dialog's button box holds Save or Open depending on the accept mode, so asking for the wrong
// one would give null.
QPushButton* AcceptButton(QFileDialog* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    if (buttons == nullptr) return nullptr;
    return buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                          : QDialogButtonBox::Open);
}

// First step of both Cancel and Choose: checks the kind of dialog and records its state before
// anything is pressed. Callers must stop on a null result.
QFileDialog* Look(QWidget* modal, DialogSeen* seen) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "expected a file dialog, got " << modal->metaObject()->className();
    // A wrong window is closed here, because a modal left open would keep the click that raised it
    // from returning.
    if (dialog == nullptr) return modal->close(), nullptr;
    EXPECT_NE(NameField(dialog), nullptr);
    EXPECT_NE(AcceptButton(dialog), nullptr);
    if (seen != nullptr) {
        ++seen->Count;
        seen->Filters = dialog->nameFilters();
        seen->SelectedFilter = dialog->selectedNameFilter();
        // EXPECT_NE does not end the function, so a missing name field still has to be guarded
        // against here.
        seen->Proposed = NameField(dialog) ? NameField(dialog)->text() : QString();
        seen->Directory = dialog->directory().absolutePath();
        seen->Mode = dialog->fileMode();
        seen->Accept = dialog->acceptMode();
        seen->DefaultSuffix = dialog->defaultSuffix();
        seen->ConfirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    }
    return dialog;
}

// Looks, optionally picks the "All Files" filter, then presses Cancel.
ModalWatcher::Step Cancel(DialogSeen* seen = nullptr, bool pickAllFiles = false) {
    // The step runs later and keeps the bare pointer, so the struct must outlive the watcher; the
    // tests declare it first.
    return [seen, pickAllFiles](QWidget* modal) {
        QFileDialog* dialog = Look(modal, seen);
        if (dialog == nullptr) return;
        if (pickAllFiles) dialog->selectNameFilter("All Files (*)");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        // Falls back to reject so that the dialog ends even when no Cancel button is found.
        if (QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else dialog->reject();
    };
}

// Looks, enters the name as a user types it into the name field, then presses Open or Save. When
// the dialog is still up afterwards (it refused, or was told No), it is cancelled.
ModalWatcher::Step Choose(const QString& name, DialogSeen* seen = nullptr, bool* refused = nullptr) {
    // The name is captured by value because the step runs after Choose has returned.
    return [name, seen, refused](QWidget* modal) {
        QFileDialog* dialog = Look(modal, seen);
        if (dialog == nullptr) return;
        NameField(dialog)->setText(name);
        // The overwrite question opens inside this click, so the click returns after it has been
        // answered. Visibility on the next line therefore tells the final outcome.
        QTest::mouseClick(AcceptButton(dialog), Qt::LeftButton);
        if (refused) *refused = dialog->isVisible();
        if (dialog->isVisible()) dialog->reject();
    };
}

// The overwrite question of the save dialog, answered.
ModalWatcher::Step Answer(QMessageBox::StandardButton answer, int* asked) {
    return [answer, asked](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        EXPECT_NE(box, nullptr) << modal->metaObject()->className();
        if (box == nullptr) return modal->close(), void();
        // Counts a question when it is a real message box, so a test can tell that it was asked
        // and how often.
        ++*asked;
        if (QAbstractButton* button = box->button(answer)) QTest::mouseClick(button, Qt::LeftButton);
        else box->reject();
    };
}

class BrowseTest : public WindowTest {
protected:
    // The click comes back once the dialog has ended, so steps must be queued beforehand and
    // callers can check the fields straight after. Steps left over or windows nobody planned for
    // fail the test.
    void Browse(QPushButton* button, ModalWatcher& watcher) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(watcher.Pending(), 0u) << "a dialog did not come up";
        EXPECT_EQ(watcher.Unexpected(), 0);
    }
    QString Path(const char* name) const { return QDir(Q(dir_.Path().string())).absoluteFilePath(name); }
};

TEST_F(BrowseTest, CancelInAFreshProgramEmptiesTheFieldEvenAfterTyping) {
    // Member pointers let one loop drive both buttons; each row pairs a button with the field it
    // fills and the dialog setup expected.
    const struct {
        QPushButton* TForm1::*button;
        QLineEdit* TForm1::*field;
        QStringList filters;
        QFileDialog::FileMode mode;
        QFileDialog::AcceptMode accept;
        QString suffix;
    } cases[] = {
        {&TForm1::BnFNamIn, &TForm1::EdFNamIn, {"Render-Files (*.slp)", "All Files (*)"}, QFileDialog::ExistingFile,
         QFileDialog::AcceptOpen, ""},
        {&TForm1::BnFNamOut, &TForm1::EdFNamOut, {"POV-Ray-Files (*.pov)", "All Files (*)"}, QFileDialog::AnyFile,
         QFileDialog::AcceptSave, "pov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filters.first().toStdString());
        QLineEdit* field = (*form_).*c.field;
        // Text is typed first so that an empty field afterwards proves it was overwritten with the
        // dialog's own, still empty, name.
        Type(field, Q(dir_.File("typed.slp")));
        DialogSeen seen;
        ModalWatcher watcher;
        watcher.Then(Cancel(&seen));
        Browse((*form_).*c.button, watcher);
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(seen.Count, 1);
        EXPECT_EQ(seen.Filters, c.filters);
        EXPECT_EQ(seen.SelectedFilter, c.filters.first());
        EXPECT_EQ(seen.Proposed, "") << "the dialog proposes its own name, not the field's";
        EXPECT_EQ(seen.Mode, c.mode);
        EXPECT_EQ(seen.Accept, c.accept);
        EXPECT_EQ(seen.DefaultSuffix, c.suffix);
        if (c.accept == QFileDialog::AcceptSave) {
            EXPECT_TRUE(seen.ConfirmsOverwrite);
        }
    }
}

TEST_F(BrowseTest, OpenDialogBringsBackItsConfirmedNameAndOnlyItsOwn) {
    // The file has to exist, since the open dialog refuses a missing one.
    WriteFile(dir_.File("model.slp"), "");
    {
        ModalWatcher watcher;
        watcher.Then(Choose(Path("model.slp")));
        Browse(form_->BnFNamIn, watcher);
    }
    EXPECT_EQ(form_->EdFNamIn->text(), Path("model.slp"));
    EXPECT_EQ(form_->OpenDialog1->FileName, Path("model.slp"));

    // A different name in the field shows where the proposal comes from: the dialog must still
    // offer model.slp, and cancelling must put it back over other.slp.
    Type(form_->EdFNamIn, "other.slp");
    DialogSeen seen;
    {
        ModalWatcher watcher;
        // Switching the filter here prepares the next run, which expects the first filter to be
        // selected again.
        watcher.Then(Cancel(&seen, /*pickAllFiles=*/true));
        Browse(form_->BnFNamIn, watcher);
    }
    EXPECT_EQ(form_->EdFNamIn->text(), Path("model.slp"));
    EXPECT_EQ(seen.Proposed, "model.slp");
    EXPECT_EQ(seen.Directory, Q(dir_.Path().string()));

    {
        ModalWatcher watcher;
        watcher.Then(Cancel(&seen));
        Browse(form_->BnFNamIn, watcher);
    }
    EXPECT_EQ(seen.SelectedFilter, "Render-Files (*.slp)") << "the last run's filter choice is not kept";

    {
        ModalWatcher watcher;
        // The save dialog has confirmed nothing yet, so cancelling it yields an empty name
        // although the open dialog already holds one.
        watcher.Then(Cancel(&seen));
        Browse(form_->BnFNamOut, watcher);
    }
    EXPECT_EQ(seen.Proposed, "") << "the save dialog never proposes the open dialog's name";
    EXPECT_EQ(form_->EdFNamOut->text(), "");
    EXPECT_EQ(form_->EdFNamIn->text(), Path("model.slp"));
}

TEST_F(BrowseTest, OpenDialogRefusesAMissingFile) {
    bool refused = false;
    ModalWatcher watcher;
    watcher.Then(Choose(Path("missing.slp"), nullptr, &refused));
    Browse(form_->BnFNamIn, watcher);
    EXPECT_TRUE(refused);
    // The refused name must not be stored. The step then cancels the dialog, and the field
    // receives the name still held, which is empty.
    EXPECT_EQ(form_->OpenDialog1->FileName, "");
    EXPECT_EQ(form_->EdFNamIn->text(), "");
}

TEST_F(BrowseTest, SaveDialogAppendsPovAndAsksBeforeAnExistingFile) {
    {
        ModalWatcher watcher;
        // The typed name has no suffix, and the dialog's default suffix turns scene into
        // scene.pov. No such file exists, so no question is queued; one would fail the test.
        watcher.Then(Choose(Path("scene")));
        Browse(form_->BnFNamOut, watcher);
    }
    EXPECT_EQ(form_->EdFNamOut->text(), Path("scene.pov"));
    EXPECT_EQ(form_->EdFNamIn->text(), "");

    WriteFile(dir_.File("exists.pov"), "keep");
    int asked = 0;
    bool refused = false;
    {
        ModalWatcher watcher;
        // Order matters: Choose presses Save, the question comes up during that click, and Answer
        // says No. The save dialog is then still visible, so refused becomes true and Choose
        // cancels it.
        watcher.Then(Choose(Path("exists.pov"), nullptr, &refused)).Then(Answer(QMessageBox::No, &asked));
        Browse(form_->BnFNamOut, watcher);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(refused);
    EXPECT_EQ(form_->EdFNamOut->text(), Path("scene.pov")) << "told No, then cancelled: the old name";

    {
        ModalWatcher watcher;
        // The counter is carried over from the No round, so one more question brings it from 1 to
        // 2.
        watcher.Then(Choose(Path("exists.pov"))).Then(Answer(QMessageBox::Yes, &asked));
        Browse(form_->BnFNamOut, watcher);
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(form_->EdFNamOut->text(), Path("exists.pov"));
    EXPECT_EQ(ReadFile(dir_.File("exists.pov")), "keep") << "choosing a name writes nothing";
}

TEST_F(BrowseTest, SenderChoosesTheField) {
    // Both dialogs get different names in advance, so the text that lands in a field tells which
    // dialog ran.
    form_->SaveDialog1->FileName = Path("scene.pov");
    form_->OpenDialog1->FileName = Path("model.slp");
    {
        ModalWatcher watcher;
        watcher.Then(Cancel());
        // The handler is called directly to pass a sender that a real click could not. The save
        // dialog runs, yet its name goes into the input field.
        form_->BnFNamOutClick(form_->BnFNamIn);
    }
    EXPECT_EQ(form_->EdFNamIn->text(), Path("scene.pov"));
    EXPECT_EQ(form_->EdFNamOut->text(), "");
    {
        ModalWatcher watcher;
        watcher.Then(Cancel());
        // Button1 is neither Browse button, and with it as sender the open dialog's name lands in
        // the output field.
        form_->BnFNamInClick(form_->Button1);
    }
    EXPECT_EQ(form_->EdFNamOut->text(), Path("model.slp"));
}

}  // namespace
}  // namespace meshmill::test
