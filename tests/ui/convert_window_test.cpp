// Real conversions driven through the window: names typed into the fields, Convert clicked, the
// output file, the status line and the grid checked, and the error box for failed runs.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/convert.h"
#include "core/numbers.h"
#include "window_fixture.h"

namespace meshmill::test {
namespace {

// Solid A: corners (1, 2, 3), (4.5, -0.25, 0), (10, 20, 30) and the normal (0, 0, 1).
// Solid B: corners (-5.5, 2, 3), (1, 2, 3), (1, 2, 12345.678) and the normal (0, -1, 0).
const std::string kTwoSolids =
    Solid("A", "0.5 0.25 1.0", "0.0 0.0 1.0", "1.0 2.0 3.0", "4.5 -0.25 0.0", "10.0 20.0 30.0") +
    Solid("B", "1.0 1.0 1.0", "0.0 -1.0 0.0", "-5.5 2.0 3.0", "1.0 2.0 3.0", "1.0 2.0 12345.678");

const char* const kTriangleA =
    "    triangle { < 1.0000, 2.0000, 3.0000 >,  < 4.5000, -0.2500, 0.0000 >,  < 10.0000, 20.0000, 30.0000 > }";

const QStringList kReset = {"1000.000", "1000.000", "1000.000", "-1000.000", "-1000.000", "-1000.000"};

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ConvertWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        input_ = dir_.File("model.slp");
        output_ = dir_.File("model.pov");
        WriteFile(input_, kTwoSolids);
    }

    // Fills both fields and clicks Convert; an error box is recorded in box_ and closed.
    void Convert(const std::string& input, const std::string& output) {
        Type(form_->EdFNamIn, Q(input));
        Type(form_->EdFNamOut, Q(output));
        ModalWatcher watcher;
        watcher.Then(PressOk(box_));
        ClickConvert();
        EXPECT_EQ(watcher.Unexpected(), 0);
    }

    std::string input_, output_;
    ErrorBox box_;
};

TEST_F(ConvertWindowTest, RunShowsEveryMomentAndWritesTheFile) {
    Convert(input_, output_);
    ASSERT_EQ(box_.Count, 0) << box_.Text.toStdString();

    const QStringList afterA = {"0.000", "-0.250", "0.000", "10.000", "20.000", "30.000"};
    const QStringList afterB = {"-5.500", "-1.000", "0.000", "10.000", "20.000", "1.235E4"};
    const std::vector<Display> expected = {
        {"converting ", kReset},        // start: the fresh program's empty name
        {"converting A", kReset},       // A's name read, no point yet
        {"converting A", afterA},       // A's end; the normals count too
        {"converting B", afterA},       //
        {"converting B", afterB},       //
        {"converting ready", afterB},   // end of the run
    };
    EXPECT_EQ(form_->calls, expected);
    EXPECT_EQ(Shown(*form_), expected.back());

    const std::vector<std::string> lines = Lines(ReadFile(output_));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "// converted from render data by Meshmill");
    EXPECT_TRUE(Has(lines, kTriangleA));
    EXPECT_TRUE(Has(lines, "  pigment {color rgb < 0.5,0.25,1.0 >}"));
    EXPECT_TRUE(Has(lines, "    triangle { < -5.5000, 2.0000, 3.0000 >,  < 1.0000, 2.0000, 3.0000 >,  "
                           "< 1.0000, 2.0000, 12345.6780 > }"));
    EXPECT_EQ(lines.back(), "}  // end of B");
    EXPECT_FALSE(Has(lines, "  rotate <-90, 0, 0> "));

    // A second run starts from "ready".
    form_->calls.clear();
    ClickConvert();
    ASSERT_FALSE(form_->calls.empty());
    EXPECT_EQ(form_->calls.front(), (Display{"converting ready", kReset}));
}

// LF line ends, integers, a colour with two blanks and a trailing one, an empty last line: one
// block, real coordinates, a pigment POV-Ray reads, and no status for the empty line.
TEST_F(ConvertWindowTest, UnixFileWithIntegersConvertsWhole) {
    WriteFile(input_,
              "solid W\ncolor 0.8  0.6 0.2 \nfacet\nnormal 0 0 1\nnormal 0 0 1\nnormal 0 0 1\nouter loop\n"
              "vertex 1 2 3\nvertex 4 0 0\nvertex 7 -8 9\nendloop\nendfacet\nendsolid W\n\n");
    Convert(input_, output_);
    ASSERT_EQ(box_.Count, 0) << box_.Text.toStdString();
    const QStringList bounds = {"0.000", "-8.000", "0.000", "7.000", "2.000", "9.000"};
    EXPECT_EQ(form_->calls, (std::vector<Display>{{"converting ", kReset},
                                                  {"converting W", kReset},
                                                  {"converting W", bounds},
                                                  {"converting ready", bounds}}));
    const std::vector<std::string> lines = Lines(ReadFile(output_));
    EXPECT_TRUE(Has(lines, "    triangle { < 1.0000, 2.0000, 3.0000 >,  < 4.0000, 0.0000, 0.0000 >,  "
                           "< 7.0000, -8.0000, 9.0000 > }"));
    EXPECT_TRUE(Has(lines, "  pigment {color rgb < 0.8,0.6,0.2 >}"));
    EXPECT_EQ(lines.back(), "}  // end of W");
}

TEST_F(ConvertWindowTest, RotatedRunWithCommaShowsCommasInTheGridAndPointsInTheFile) {
    DecimalMark = ',';
    form_->CheckBox1->setChecked(true);
    Convert(input_, output_);
    ASSERT_EQ(box_.Count, 0) << box_.Text.toStdString();

    ASSERT_EQ(form_->calls.size(), 6u);
    EXPECT_EQ(form_->calls.front().cells,
              QStringList({"1000,000", "1000,000", "-1000,000", "-1000,000", "-1000,000", "1000,000"}));
    // Rows are each bound point turned, not re-sorted: Min Z is -MinPnt.Y.
    EXPECT_EQ(Shown(*form_), (Display{"converting ready", {"-5,500", "0,000", "1,000", "10,000", "1,235E4", "-20,000"}}));

    const std::vector<std::string> lines = Lines(ReadFile(output_));
    EXPECT_TRUE(Has(lines, kTriangleA));
    EXPECT_TRUE(Has(lines, "  rotate <-90, 0, 0> "));
    EXPECT_EQ(DecimalMark, ',');
}

TEST_F(ConvertWindowTest, CheckBoxesAndManipulationTextReachTheRun) {
    const struct {
        bool rotate, smooth, manipulate;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true},
                 {true, true, true}};
    // The degree sign must reach the file as its Windows-1252 byte.
    Type(form_->Edit1, QString::fromUtf8("scale 2 // 20\xC2\xB0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotate << c.smooth << c.manipulate);
        form_->CheckBox1->setChecked(c.rotate);
        form_->CheckBox2->setChecked(c.smooth);
        form_->CheckBox3->setChecked(c.manipulate);
        Convert(input_, output_);
        ASSERT_EQ(box_.Count, 0) << box_.Text.toStdString();
        const std::vector<std::string> lines = Lines(ReadFile(output_));
        EXPECT_EQ(Has(lines, "  rotate <-90, 0, 0> "), c.rotate);
        EXPECT_EQ(Has(lines, "    smooth_triangle {"), c.smooth);
        EXPECT_EQ(Has(lines, kTriangleA), !c.smooth);
        EXPECT_EQ(Has(lines, "  scale 2 // 20\xB0"), c.manipulate);
    }
}

TEST_F(ConvertWindowTest, FieldsPassOnlyTheirFirst255Characters) {
    const std::size_t dirLength = dir_.Path().string().size() + 1;
    ASSERT_LT(dirLength + 4, 255u);
    const std::string input = dir_.File(std::string(255 - dirLength - 4, 'i') + ".slp");
    const std::string output = dir_.File(std::string(255 - dirLength - 4, 'o') + ".pov");
    ASSERT_EQ(input.size(), 255u);
    WriteFile(input, kTwoSolids);

    Convert(input + "-not-part-of-it", output + "-not-part-of-it");
    ASSERT_EQ(box_.Count, 0) << box_.Text.toStdString();
    EXPECT_TRUE(std::filesystem::exists(output));
    EXPECT_EQ(Lines(ReadFile(output)).back(), "}  // end of B");
}

TEST_F(ConvertWindowTest, ExistingOutputIsReplacedWithoutQuestion) {
    WriteFile(output_, "old contents\r\n");
    Convert(input_, output_);
    EXPECT_EQ(box_.Count, 0);
    EXPECT_EQ(Lines(ReadFile(output_)).back(), "}  // end of B");
}

TEST_F(ConvertWindowTest, MissingInputShowsTheBoxLeavesOutputAndWindowUsable) {
    Convert(input_, output_);  // a good run first, so that the status line says "ready"
    ASSERT_EQ(box_.Count, 0);
    WriteFile(output_, "untouched");
    form_->calls.clear();

    Convert(dir_.File("missing.slp"), output_);
    EXPECT_EQ(box_.Count, 1);
    EXPECT_EQ(box_.Text, "Datei nicht gefunden.");
    EXPECT_EQ(box_.Caption, "meshmill_ui_test");
    EXPECT_EQ(box_.Icon, QMessageBox::Critical);
    EXPECT_EQ(ReadFile(output_), "untouched");
    // Only the start-of-run call was made; the display keeps it.
    EXPECT_EQ(form_->calls, std::vector<Display>({{"converting ready", kReset}}));
    EXPECT_EQ(Shown(*form_), (Display{"converting ready", kReset}));

    box_ = {};
    Convert(input_, output_);
    EXPECT_EQ(box_.Count, 0);
    EXPECT_EQ(form_->Label3->text(), "converting ready");
    EXPECT_EQ(Lines(ReadFile(output_)).back(), "}  // end of B");
}

TEST_F(ConvertWindowTest, BadNumberShowsItsGermanMessageDecoded) {
    const std::string bad = dir_.File("bad.slp");
    WriteFile(bad, kTwoSolids.substr(0, kTwoSolids.find("solid B")) +
                       Solid("C", "1.0 1.0 1.0", "0.0 0.0 1.0", "1,5 2.0 3.0", "4.0 5.0 6.0", "7.0 8.0 9.0"));
    Convert(bad, output_);
    EXPECT_EQ(box_.Count, 1);
    EXPECT_EQ(box_.Text, QString::fromUtf8("'1,5' ist kein g\xC3\xBCltiger Gleitkommawert."));
    // The display keeps what C's name call showed; the points read since are not shown.
    const QStringList afterA = {"0.000", "-0.250", "0.000", "10.000", "20.000", "30.000"};
    EXPECT_EQ(Shown(*form_), (Display{"converting C", afterA}));
    const std::vector<std::string> lines = Lines(ReadFile(output_));
    EXPECT_TRUE(Has(lines, "}  // end of A"));
    EXPECT_TRUE(Has(lines, "// OBJECT C"));
    EXPECT_FALSE(Has(lines, "}  // end of C"));

    box_ = {};
    Convert(input_, output_);
    EXPECT_EQ(box_.Count, 0);
    EXPECT_EQ(Shown(*form_).status, "converting ready");
}

}  // namespace
}  // namespace meshmill::test
