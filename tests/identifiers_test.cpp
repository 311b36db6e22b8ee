// Identifiers from solid names: valid for POV-Ray, at most 40 characters, unique within a file.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/identifiers.h"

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

}  // namespace
}  // namespace meshmill
