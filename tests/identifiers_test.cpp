// Identifiers from solid names: valid for POV-Ray, at most 40 characters, unique within a file.

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/write/identifiers.h"

namespace meshmill {
namespace {

TEST(Identifiers, AwkwardNames) {
    const std::string longName(300, 'x');
    struct Case {
        std::string name, identifier;
    } cases[] = {
        {"", "Solid"},
        {"3D part", "Solid_3D_part"},
        {"wing-left", "Wing_left"},
        {"  front  panel ", "Front_panel"},
        {"a--b__c", "A_b_c"},
        {"union", "Union"},
        {"mesh2", "Mesh2"},
        {"-_-", "Solid_2"},  // the empty name took "Solid"
        {"W\xFCrfel \xC6", "Wurfel_A"},  // Windows-1252 letters become plain ones
        {"\x80\xA9", "Solid_3"},         // bytes above 127 that are no letters
        {longName, "X" + std::string(39, 'x')},
        {std::string(39, 'a') + "-b", "A" + std::string(38, 'a')},  // no underscore left at the cut
        {"Cube", "Cube"},
        {"Cube", "Cube_2"},
        {"Cube", "Cube_3"},
        {longName, "X" + std::string(37, 'x') + "_2"},
        {"The_Vector", "The_Vector_2"},
    };
    IdentifierTable table;
    table.Reserve("The_Vector");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string id = table.Make(c.name, "Solid");
        EXPECT_EQ(id, c.identifier);
        ASSERT_LE(id.size(), kIdentifierLength);
        EXPECT_TRUE(id[0] >= 'A' && id[0] <= 'Z');
        for (char ch : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
    }
}

TEST(Identifiers, UniqueWhenTheSuffixMeetsAnotherName) {
    IdentifierTable table;
    EXPECT_EQ(table.Make("Part_2", "Solid"), "Part_2");
    EXPECT_EQ(table.Make("Part", "Solid"), "Part");
    EXPECT_EQ(table.Make("Part", "Solid"), "Part_3");
    EXPECT_EQ(table.Make("", "Model"), "Model");
}

// The table as it was first written, trying _2, _3, ... one by one: the identifiers every faster
// table must give.
class ReferenceTable {
public:
    void Reserve(std::string_view identifier) { used_.emplace(identifier); }
    std::string Make(std::string_view name, std::string_view fallback) {
        const std::string base = IdentifierBase(name, fallback);
        std::string id = base;
        for (unsigned n = 2; used_.contains(id); ++n) {
            std::string suffix = "_" + std::to_string(n);
            id = base.substr(0, kIdentifierLength - suffix.size()) + suffix;
        }
        used_.insert(id);
        return id;
    }

private:
    std::unordered_set<std::string> used_;
};

TEST(Identifiers, SameAsTryingEverySuffixOnManyRepeats) {
    // Names whose bases meet each other's suffixes: generated-looking names in both cases, bases
    // cut to 40 characters that share their first 37 to 39, and underscores at the cut.
    const std::string a40(40, 'a');
    const std::vector<std::string> pool = {
        "x", "X", "x_2", "X_2", "x_3", "X_2_2", "x_10", "x 11", "", "-", "Solid", "Solid_2", "9", "Model",
        a40, a40 + "b", std::string(39, 'a'), std::string(38, 'a') + "_2", std::string(37, 'a') + "_10",
        "A" + std::string(36, 'a') + "_100", std::string(38, 'a') + "-b", std::string(39, 'a') + "_",
        std::string(30, 'a') + "__" + std::string(10, 'c'), "The_Scale", "the scale",
    };
    for (unsigned round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        std::mt19937 random(round);
        IdentifierTable table;
        ReferenceTable reference;
        for (const char* reserved : {"The_Scale", "The_Vector", "X_5"}) {
            table.Reserve(reserved);
            reference.Reserve(reserved);
        }
        // Enough repeats that the common bases reach three-digit suffixes.
        for (int i = 0; i < 6000; ++i) {
            const std::string& name = pool[random() % pool.size()];
            if (random() % 64 == 0) {
                // An identifier reserved between names, as a later texture would be.
                const std::string id = IdentifierBase(name, "Solid") + "_" + std::to_string(random() % 300);
                table.Reserve(id);
                reference.Reserve(id);
                continue;
            }
            const std::string_view fallback = random() % 2 ? "Solid" : "Model";
            ASSERT_EQ(table.Make(name, fallback), reference.Make(name, fallback)) << "name " << i << ": " << name;
        }
    }
}

}  // namespace
}  // namespace meshmill
