// Coordinates POV-Ray reads as infinite: one warning per solid that has one, the output unchanged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/convert.h"
#include "core/filter/range_check.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// POV-Ray takes the nearest double of the text, and large values are written with 15 significant
// digits: DBL_MAX itself is written as 1.79769313486232E308, which lies beyond the midpoint
// between DBL_MAX and 2^1024 and so becomes infinite.
TEST(RangeCheck, TextsOfTheWrittenDigitsDecide) {
    // Each token is paired with the answer expected for its value once written, so cases sit on
    // both sides of the last digit that decides.
    const struct {
        const char* token;
        bool beyond;
    } cases[] = {
        {"1E400", true},
        {"-1E400", true},
        {"1E4000", true},
        {"1.7976931348623157E308", true},   // DBL_MAX, written rounded up
        {"1.797693134862315E308", true},    // below DBL_MAX, written as ...232E308
        {"-1.797693134862315E308", true},
        {"1.79769313486231499E308", false},  // written as ...231E308, below DBL_MAX
        {"-1.79769313486231E308", false},
        {"1E308", false},
        {"123456789012345678901234567890", false},
        {"1E-400", false},
        {"0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        // The check gets the parsed number, not the token, so the rounding to 15 digits has to
        // happen inside it: 1.797693134862315E308 has 16 digits and goes up to ...232E308, while
        // ...231499E308 goes down to ...231E308 and stays in range.
        EXPECT_EQ(BeyondPovRayRange(ParseNumber(c.token)), c.beyond);
    }
}

// Stands in for both receivers of a conversion, so one object can be passed as the status sink and
// set as the warning sink. Status is dropped, and warnings are kept in the order they arrive.
class Recorder final : public StatusSink, public WarningSink {
public:
    void ShowStatus() override {}
    // Copies the text into a string of its own, since a view need not outlive the call.
    void Warn(std::string_view text) override { warnings.emplace_back(text); }
    std::vector<std::string> warnings;
};

std::string Warning(const std::string& solid) {
    // The literal is split after \xDF, the Latin-1 byte for ß, because a hex escape takes every
    // hex digit that follows and would swallow the "e" of "erhalb".
    return "Solid '" + solid + "': eine Koordinate liegt au\xDF" "erhalb des Zahlenbereichs von POV-Ray";
}

class RangeWarningTest : public ::testing::Test {
protected:

    // The warnings of a run; the output must be byte for byte the one of a run without warnings.
    std::vector<std::string> Run(const std::string& input, ConvertOptions options) {
        WriteFile(dir_.File("in"), input);
        Recorder plain, recorder;
        Convert(dir_.File("in"), dir_.File("plain.pov"), options, plain);
        // Set only after the plain run. The options are a by-value copy, so the pointer to this
        // local never reaches the caller, who may pass the same options to Run again.
        options.warnings = &recorder;
        Convert(dir_.File("in"), dir_.File("out.pov"), options, recorder);
        EXPECT_EQ(ReadFile(dir_.File("out.pov")), ReadFile(dir_.File("plain.pov")));
        return recorder.warnings;
    }

    TempDir dir_;
};

// Both arguments are only the X of the first normal and of the first vertex. All other numbers are
// 0 or 1, so a warning can come only from the value under test.
std::string RenderFacet(const std::string& normal, const std::string& corner) {
    return "facet\r\nnormal " + normal + " 0 1\r\nnormal 0 0 1\r\nnormal 0 0 1\r\nouter loop\r\nvertex " + corner +
           " 0 0\r\nvertex 1 0 0\r\nvertex 0 1 0\r\nendloop\r\nendfacet\r\n";
}

std::string RenderSolid(const std::string& name, const std::string& facets) {
    return "solid " + name + "\r\ncolor 1 0 0\r\n" + facets + "endsolid\r\n";
}

// Writes one facet for each entry of corners, which becomes the Y of that facet's first vertex.
std::string StlSolid(const std::string& name, const std::vector<std::string>& corners) {
    std::string text = "solid " + name + "\n";
    for (const std::string& c : corners)
        text += "facet normal 0 0 1\nouter loop\nvertex 0 " + c + " 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    return text + "endsolid\n";
}

TEST_F(RangeWarningTest, RenderFileOneWarningPerSolidWithSuchACoordinate) {
    // "Big" has two facets beyond the range but is expected once. "Edge" is below DBL_MAX and
    // counts only through rounding when written. "Inside" has the largest values that still pass,
    // with either sign.
    const std::string input =
        RenderSolid("Inside", RenderFacet("1", "1.79769313486231E308") + RenderFacet("1", "-1.79769313486231E308")) +
        RenderSolid("Big", RenderFacet("1", "1E400") + RenderFacet("1", "-1E400")) +
        RenderSolid("Edge", RenderFacet("1", "1.797693134862315E308")) + RenderSolid("Plain", RenderFacet("1", "2"));
    ConvertOptions options;
    EXPECT_EQ(Run(input, options), (std::vector<std::string>{Warning("Big"), Warning("Edge")}));
    options.output.form = WriterNamed("mesh2");
    options.output.axes = Axes::ExchangeYZ;
    EXPECT_EQ(Run(input, options), (std::vector<std::string>{Warning("Big"), Warning("Edge")}));
}

TEST_F(RangeWarningTest, NormalsCountOnlyWhenTheyAreWritten) {
    // Only the normal is out of range, the vertex being 1, so the smooth option alone decides
    // whether a warning is due.
    const std::string input = RenderSolid("Normal", RenderFacet("1E400", "1"));
    ConvertOptions options;
    EXPECT_EQ(Run(input, options), std::vector<std::string>{});
    options.output.smooth = true;
    EXPECT_EQ(Run(input, options), std::vector<std::string>{Warning("Normal")});
    options.output.form = WriterNamed("mesh2");
    EXPECT_EQ(Run(input, options), std::vector<std::string>{Warning("Normal")});
}

TEST_F(RangeWarningTest, AsciiStl) {
    // In "b" the second and third facets are both beyond the range, the second because -DBL_MAX is
    // written rounded away from zero, yet one warning is expected.
    const std::string input = StlSolid("a", {"1E308", "-1.79769313486231E308"}) +
                              StlSolid("b", {"1", "-1.7976931348623157E308", "1E400"}) + StlSolid("c", {"2"});
    ConvertOptions options;
    options.format = ReaderNamed("stl");
    EXPECT_EQ(Run(input, options), std::vector<std::string>{Warning("b")});
}

}  // namespace
}  // namespace meshmill
