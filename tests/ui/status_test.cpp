// ShowStatus on its own: the bounds into the six value cells (rotated by the rotate box as it is at
// the call), "converting " and StatusName into the status line, and a repaint before it returns.

#include <gtest/gtest.h>

#include <string>

#include "core/convert.h"
#include "core/numbers.h"
#include "core/records.h"
#include "window_fixture.h"

namespace meshmill::test {
namespace {

TEST_F(WindowTest, ValueCellsShowTheBoundsRotatedAsTheBoxSaysAtEachCall) {
    const struct {
        T3Pnt min, max;
        bool rotate;
        char mark;
        QStringList cells;  // Min X Y Z, Max X Y Z
    } cases[] = {
        {{1, 2, 3}, {4, 5, 6}, false, '.', {"1.000", "2.000", "3.000", "4.000", "5.000", "6.000"}},
        // Each row is its own point turned: column 3 of Min is -MinPnt.Y, not re-sorted.
        {{1, 2, 3}, {4, 5, 6}, true, '.', {"1.000", "3.000", "-2.000", "4.000", "6.000", "-5.000"}},
        {{1, 0, 2}, {3, 0, 4}, true, '.', {"1.000", "2.000", "0.000", "3.000", "4.000", "0.000"}},
        {{1000, 1000, 1000}, {-1000, -1000, -1000}, true, '.',
         {"1000.000", "1000.000", "-1000.000", "-1000.000", "-1000.000", "1000.000"}},
        {{-12345.678L, 10500, 0.05L}, {9999.5L, 0, -0.25L}, false, '.',
         {"-1.235E4", "1.05E4", "0.050", "1E4", "0.000", "-0.250"}},
        {{-12345.678L, 10500, 0.05L}, {9999.5L, 0, -0.25L}, true, '.',
         {"-1.235E4", "0.050", "-1.05E4", "1E4", "-0.250", "0.000"}},
        {{1.5L, -2.25L, 3}, {4, 5, 6}, true, ',', {"1,500", "3,000", "2,250", "4,000", "6,000", "-5,000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotate " << c.rotate << " mark " << c.mark << " " << c.cells.join(u' ').toStdString());
        *MinPnt = c.min;
        *MaxPnt = c.max;
        DecimalMark = c.mark;
        form_->CheckBox1->setChecked(c.rotate);
        form_->ShowStatus();
        EXPECT_EQ(Shown(*form_).cells, c.cells);
    }
    // The headers stay as FormCreate wrote them.
    EXPECT_EQ(form_->StringGrid1->Cells(0, 1), "Min");
    EXPECT_EQ(form_->StringGrid1->Cells(0, 2), "Max");
    EXPECT_EQ(form_->StringGrid1->Cells(1, 0), "X");
    EXPECT_EQ(form_->StringGrid1->Cells(3, 0), "Z");
    EXPECT_EQ(form_->StringGrid1->Cells(0, 0), "");
}

TEST_F(WindowTest, StatusLineIsConvertingAndTheNameCutAt255) {
    const std::string longName(250, 'n');
    const struct {
        std::string name;  // Windows-1252
        QString shown;
    } cases[] = {
        {"", "converting "},
        {"ready", "converting ready"},
        {" Cube", "converting  Cube"},
        {"A&B && C", "converting A&B && C"},
        {"W\xFC" "rfel \xB0", QString::fromUtf8("converting W\xC3\xBC" "rfel \xC2\xB0")},
        {longName, "converting " + QString(244, u'n')},
    };
    const QRect box = form_->Label3->geometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        StatusName.Assign(c.name);
        form_->ShowStatus();
        EXPECT_EQ(form_->Label3->text(), c.shown);
        EXPECT_EQ(form_->Label3->geometry(), box);
        EXPECT_GE(form_->paintsInsideLastCall, 1) << "the status line is drawn before ShowStatus returns";
    }
    EXPECT_EQ(form_->Label3->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_TRUE(form_->Label3->wordWrap());
    EXPECT_EQ(form_->Label3->textFormat(), Qt::PlainText) << "'&' is shown, not taken as an access key";
    EXPECT_EQ(form_->Label3->buddy(), nullptr);
}

}  // namespace
}  // namespace meshmill::test
