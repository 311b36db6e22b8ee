// ShowStatus: the bounds into the six value cells (rotated by the rotate box as it is at the call),
// "converting " and StatusName into the status line, and repaints at most about 60 times a second,
// the last status of a run always painted before the Convert handler returns.

#include <gtest/gtest.h>

#include <QElapsedTimer>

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
    }
    EXPECT_EQ(form_->Label3->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_TRUE(form_->Label3->wordWrap());
    EXPECT_EQ(form_->Label3->textFormat(), Qt::PlainText) << "'&' is shown, not taken as an access key";
    EXPECT_EQ(form_->Label3->buddy(), nullptr);
}

TEST_F(WindowTest, ManySolidsRepaintAtMostSixtyTimesASecondAndTheLastStatusIsPainted) {
    form_->ShowStatus();
    EXPECT_GE(form_->paintsInsideLastCall, 1) << "the first status of a fresh window is painted at once";

    std::string many;
    for (int i = 0; i < 20000; ++i) many += "solid s" + std::to_string(i) + "\r\ncolor 1 2 3\r\nendsolid\r\n";
    const struct {
        std::string input;
        bool fails;
        Display last;
    } cases[] = {
        {many, false, {"converting ready", {"1000.000", "1000.000", "1000.000", "-1000.000", "-1000.000", "-1000.000"}}},
        {many + "solid bad\r\ncolor 1 2 3\r\nfacet\r\n normal 4.5 1,5 0\r\n", true,
         {"converting bad", {"1000.000", "1000.000", "1000.000", "-1000.000", "-1000.000", "-1000.000"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last.status.toStdString());
        WriteFile(dir_.File("many.slp"), c.input);
        form_->EdFNamIn->setText(Q(dir_.File("many.slp")));
        form_->EdFNamOut->setText(Q(dir_.File("many.pov")));
        form_->calls.clear();
        const int paintsBefore = form_->Paints();
        QElapsedTimer clock;
        clock.start();
        if (c.fails) {
            EXPECT_THROW(form_->Button1Click(form_->Button1), EConvertError);
        } else {
            form_->Button1Click(form_->Button1);
        }
        const qint64 ms = clock.elapsed();
        // One status call per solid's name and end, and one at each end of the run.
        EXPECT_EQ(form_->calls.size(), 2u * 20000 + 2);
        EXPECT_EQ(form_->calls.at(1).status, "converting s0");
        EXPECT_EQ(form_->calls.back(), c.last);
        const int paints = form_->Paints() - paintsBefore;
        EXPECT_LE(paints, 60 * ms / 1000 + 3) << paints << " paints in " << ms << " ms";
        EXPECT_GT(form_->Paints(), form_->paintsBeforeLastCall) << "the last status was painted before the return";
        EXPECT_EQ(Shown(*form_), c.last);
    }
}

}  // namespace
}  // namespace meshmill::test
