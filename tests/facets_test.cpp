// Number lines and facet bodies: which tokens reach which component, and the bounds after each line.

#include <gtest/gtest.h>

#include <optional>

#include "core/read/facets.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "support/expect_message.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::TempDir;
using test::WriteFile;

class FacetsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetBounds(shown_.MaxPnt, shown_.MinPnt); }

    // Opens a file of the given bytes for reading.
    void Open(std::string_view bytes) {
        WriteFile(dir_.File("in.slp"), bytes);
        in_.OpenRead(dir_.File("in.slp"));
    }

    struct : StatusSink {
        void ShowStatus() override {}
    } status_;
    ShownState shown_;
    RunState run_{shown_, status_};
    TempDir dir_;
    LineFile in_;
};

// The reference reader and the direct one must agree on every line.
struct Reader {
    const char* name;
    void (*read)(LineFile&, T3Pnt&, RunState&);
};
const Reader kReaders[] = {{"ReadPointLineReference", &ReadPointLineReference}, {"ReadPointLine", &ReadPointLine}};

struct PointCase {
    const char* line;
    Extended x, y, z;  // expected, starting from (9, 9, 9)
};

TEST_F(FacetsTest, PointLineTokens) {
    const PointCase cases[] = {
        {"vertex 1.5 -2.25 3.75", 1.5L, -2.25L, 3.75L},
        {"   vertex   1.5    -2.25   3.75", 1.5L, -2.25L, 3.75L},
        {"vertex -1.25e+02 5.5 6.5", -125, 5.5L, 6.5L},
        {"vertex 1.5 2.5", 1.5L, 2.5L, 9},
        {"", 9, 9, 9},
        {"no numbers here", 9, 9, 9},
        {"vertex 1.5 2.5 3.5 4.5", 1.5L, 2.5L, 3.5L},
        {"vertex 1.5 2.5 3.5 1,5", 1.5L, 2.5L, 3.5L},    // a fourth token is never examined
        {"vertex 0 0 1", 0, 0, 1},                        // one-character tokens are numbers
        {"vertex 2.5 1 3.5", 2.5L, 1, 3.5L},
        {"vertex 1 0 0", 1, 0, 0},
        {"vertex 1.5 2.5 3.75", 1.5L, 2.5L, 3.75L},       // last token runs to the end
        {"vertex 1.5 2.5 7", 1.5L, 2.5L, 7},              // so does one on the last character
        {"vertex 1.5 2.5 3", 1.5L, 2.5L, 3},
        {"\tvertex\t1.5 2.5 3.5", 1.5L, 2.5L, 3.5L},      // a tab before a number is passed over
        {"v2 1.5 2.5 3.5", 2, 1.5L, 2.5L},                // a digit in a leading word starts a token
        {"v12 1.5 2.5 3.5", 12, 1.5L, 2.5L},
        {"x1.5 y2.5 z3.5", 1.5L, 2.5L, 3.5L},             // a letter before a number is passed over
        {"vertex +.5 -. 5.", 0.5L, -0.0L, 5},
        // Where eight digits are read at once: runs of seven, eight and nine, and a run that
        // ends exactly at the end of the line.
        {"vertex 1234567 12345678 123456789", 1234567, 12345678, 123456789},
        {"vertex 1.2345678 -0.12345678 123456.12345678", 1.2345678L, -0.12345678L, 123456.12345678L},
        {"vertex 12345678.5 0.000000001 99999999", 12345678.5L, 0.000000001L, 99999999},
    };
    for (const Reader& reader : kReaders) {
        for (const PointCase& c : cases) {
            SCOPED_TRACE(std::string(reader.name) + ": " + c.line);
            Open(std::string(c.line) + "\r\n");
            T3Pnt point;
            SetPoint(point, 9, 9, 9);
            reader.read(in_, point, run_);
            EXPECT_EQ(point.X, c.x);
            EXPECT_EQ(point.Y, c.y);
            EXPECT_EQ(point.Z, c.z);
            in_.Close();
        }
    }
}

TEST_F(FacetsTest, RejectedTokensEndTheLineKeepingWhatWasStored) {
    const struct {
        const char* line;
        const char* token;
        std::optional<Extended> x;  // X already stored when the error comes
    } cases[] = {
        {"vertex 1.5\t2.5 3.5", "1.5\t2.5", std::nullopt},
        {"vertex 1.5 2.5 3.5\t", "3.5\t", 1.5L},
        {"vertex 1.5,2.5,3.5", "1.5,2.5,3.5", std::nullopt},
        {"vertex 1.5, 2.5, 3.5", "1.5,", std::nullopt},
        {"vertex-x 1.5 2.5", "-x", std::nullopt},
        {"vertex 1.5 2.5 1,5", "1,5", 1.5L},
        {"vertex - 1.5 2.5", "-", std::nullopt},          // a lone sign is no number
        {"vertex 1.5 +", "+", 1.5L},
        // A byte right after a run of digits that is none: every digit test must stop there.
        {"vertex 12345678:9 1 2", "12345678:9", std::nullopt},
        {"vertex 0.5 7\xB0 1", "7\xB0", 0.5L},
        {"vertex 1.2345678/ 1 2", "1.2345678/", std::nullopt},
    };
    for (const Reader& reader : kReaders) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(reader.name) + ": " + c.line);
            Open(std::string(c.line) + "\r\n");
            T3Pnt point;
            SetPoint(point, 9, 9, 9);
            DecimalMark = ',';  // the user's separator: still only the point is accepted
            EXPECT_THROW_MSG(reader.read(in_, point, run_), EConvertError,
                             "'" + std::string(c.token) + "' ist kein g\xFCltiger Gleitkommawert");
            EXPECT_EQ(DecimalMark, ',');
            DecimalMark = '.';
            EXPECT_EQ(point.X, c.x.value_or(9));
            // No bound update for the failed line.
            EXPECT_EQ(shown_.MaxPnt.X, -1000);
            EXPECT_EQ(shown_.MinPnt.X, 1000);
            in_.Close();
        }
    }
}

// Through every buffer size up to past a line: lines that cross a fill are copied, and whatever
// an earlier, longer line left behind the copy must not be read as more digits.
TEST_F(FacetsTest, DirectReaderAgreesAcrossFills) {
    const std::string text = "vertex 1111111111.25 -2222222222.5 3333333333333\r\nvertex 1 2.5 3\r\n"
                             "  vertex 12345678 0.5 -7\r\nvertex 1.5 2.5 3.5555\r\nvertex 4 5 6";
    WriteFile(dir_.File("in.slp"), text);
    for (std::size_t size = 1; size <= text.size() + 1; ++size) {
        SCOPED_TRACE("buffer " + std::to_string(size));
        LineFile reference(size), direct(size);
        reference.OpenRead(dir_.File("in.slp"));
        direct.OpenRead(dir_.File("in.slp"));
        for (int line = 0; line < 5; ++line) {
            T3Pnt a, b;
            ReadPointLineReference(reference, a, run_);
            ReadPointLine(direct, b, run_);
            EXPECT_EQ(a.X, b.X) << "line " << line;
            EXPECT_EQ(a.Y, b.Y) << "line " << line;
            EXPECT_EQ(a.Z, b.Z) << "line " << line;
        }
        EXPECT_TRUE(direct.AtEnd());
    }
}

TEST_F(FacetsTest, BoundsTakeEveryLineWithThePointAsItStands) {
    Open("vertex 1500.5 -1500.5 2.5\r\nvertex 3.5\r\n\r\n");
    T3Pnt point;
    ReadPointLineReference(in_, point, run_);
    ReadPointLineReference(in_, point, run_);  // only X changes: Y and Z keep -1500.5 and 2.5
    EXPECT_EQ(shown_.MaxPnt.X, 1500.5L);
    EXPECT_EQ(shown_.MinPnt.X, 3.5L);
    EXPECT_EQ(shown_.MaxPnt.Y, -1000);  // the floor is not replaced by the first value
    EXPECT_EQ(shown_.MinPnt.Y, -1500.5L);
    EXPECT_EQ(shown_.MaxPnt.Z, 2.5L);
    EXPECT_EQ(shown_.MinPnt.Z, 2.5L);
    T3Pnt fresh;
    ReadPointLineReference(in_, fresh, run_);  // an empty line still widens with the point's zeros
    EXPECT_EQ(shown_.MinPnt.X, 0);
    EXPECT_EQ(shown_.MaxPnt.Y, 0);
}

TEST_F(FacetsTest, FacetBodyNormalsSearchCorners) {
    Open("  normal 0.5 0.25 -1.0\r\n  normal 0.0 1.0 0.0\r\n  normal -1.0 0.0 0.0\r\n"
         "junk\r\nOUTER LOOP\r\nouter  loop\r\nendfacet\r\n   outer loop   \r\n"
         "vertex 100.5 200.5 300.5\r\nvertex 101.5 201.5 301.5\r\nvertex 102.5 202.5 302.5\r\nendloop\r\n");
    TFace face;
    ReadFacetReference(in_, face, run_);
    EXPECT_EQ(face.Normals[0].X, 0.5L);
    EXPECT_EQ(face.Normals[2].X, -1);
    EXPECT_EQ(face.Vertices[0].X, 100.5L);
    EXPECT_EQ(face.Vertices[2].Z, 302.5L);
    // The normals widen the bounds like the corners.
    EXPECT_EQ(shown_.MinPnt.X, -1);
    EXPECT_EQ(shown_.MaxPnt.X, 102.5L);
    EXPECT_EQ(in_.ReadLine(), "endloop");
}

TEST_F(FacetsTest, FacetsCutShortByTheEndOfInput) {
    TFace face;
    SetPoint(face.Vertices[0], 7, 7, 7);
    Open("");  // the facet line was the last line
    ReadFacetReference(in_, face, run_);
    EXPECT_EQ(face.Normals[0].X, 0);
    EXPECT_EQ(face.Vertices[0].X, 7);
    in_.Close();

    Open("normal 0.5 0.5 0.5\r\n");  // one normal line, then the end: no corner is read
    ReadFacetReference(in_, face, run_);
    EXPECT_EQ(face.Normals[0].X, 0.5L);
    EXPECT_EQ(face.Vertices[0].X, 7);
    in_.Close();

    Open("n\r\nn\r\nn\r\nouter loop\r\n");  // the "outer loop" line is the last line
    ReadFacetReference(in_, face, run_);
    EXPECT_EQ(face.Vertices[0].X, 7);
    in_.Close();

    Open("n\r\nn\r\nn\r\nouter loop\r\nvertex 1.5 1.5 1.5\r\n");  // one corner, then the end
    SetPoint(face.Vertices[1], 8, 8, 8);
    ReadFacetReference(in_, face, run_);
    EXPECT_EQ(face.Vertices[0].X, 1.5L);
    EXPECT_EQ(face.Vertices[1].X, 8);
}

// Each point of a facet widens the bounds, in order; a refused line stops the facet after the
// points before it, in both readers. Point i sets a new largest X and smallest Y.
TEST_F(FacetsTest, FacetReadersWidenByEveryPointBeforeARefusedLine) {
    using FacetReader = void (*)(LineFile&, TFace&, RunState&);
    for (FacetReader read : {FacetReader{&ReadFacetReference}, FacetReader{&ReadFacet}}) {
        for (int refused = 0; refused <= 6; ++refused) {
            SCOPED_TRACE(std::string(read == &ReadFacetReference ? "ReadFacetReference" : "ReadFacet") + ", refused line " +
                         std::to_string(refused));
            std::string text;
            for (int i = 0; i < 6; ++i) {
                if (i == 3) text += "outer loop\r\n";
                std::string v = std::to_string(i + 1) + ".5";
                text += (i < 3 ? "normal " : "vertex ") + v + " -" + v + (i == refused ? " 0x" : " 0") + "\r\n";
            }
            Open(text);
            ResetBounds(shown_.MaxPnt, shown_.MinPnt);
            TFace face;
            if (refused < 6) {
                EXPECT_THROW(read(in_, face, run_), EConvertError);
            } else {
                read(in_, face, run_);
            }
            const int widened = refused;  // the points before the refused line
            EXPECT_EQ(shown_.MaxPnt.X, widened == 0 ? -1000 : widened + 0.5L);
            EXPECT_EQ(shown_.MinPnt.Y, widened == 0 ? 1000 : -(widened + 0.5L));
            in_.Close();
        }
    }
}

}  // namespace
}  // namespace meshmill
