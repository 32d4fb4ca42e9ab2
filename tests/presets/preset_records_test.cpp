// The record functions behind the preset menus: finding, storing, removing and sorting
// records, and what a record or a name may hold so the preference file reads it back.
#include "presets/preset_records.h"

#include <gtest/gtest.h>

namespace {

const QChar sep(1);

QString rec(const QStringList &fields) { return fields.join(sep); }

TEST(PresetRecords, FieldsArePaddedAndNamesMatchIgnoringCaseFromTheFirstPreset)
{
    EXPECT_EQ(presetFields(rec({"Kit", "Make", "Model"}), 10).size(), 10);
    EXPECT_EQ(presetFields(rec({"Kit", "Make", "Model"}), 10).at(9), QString());
    EXPECT_EQ(presetName("52.139614"), "52.139614");

    // Entries 0 and 1 stand for the default coordinates: never found, replaced or removed.
    QStringList coords = {"Home", "6.2", rec({"home", "1", "2", "", ""}), rec({"HOME", "3", "4", "", ""})};
    EXPECT_EQ(findPreset(coords, "hOmE", 2), 2);
    EXPECT_EQ(findPreset(coords, "Nowhere", 2), -1);

    storePreset(coords, rec({"Home", "5", "6", "", ""}), 2);
    EXPECT_EQ(coords.size(), 4);
    EXPECT_EQ(coords.at(0), "Home");
    EXPECT_EQ(coords.at(2), rec({"Home", "5", "6", "", ""})); // the first of the equal names
    storePreset(coords, rec({"Sea", "7", "8", "", ""}), 2);
    EXPECT_EQ(coords.size(), 5);
    EXPECT_EQ(presetName(coords.at(4)), "Sea");

    EXPECT_TRUE(removePreset(coords, "home", 2));
    EXPECT_EQ(coords, (QStringList{"Home", "6.2", rec({"HOME", "3", "4", "", ""}), rec({"Sea", "7", "8", "", ""})}));
    EXPECT_FALSE(removePreset(coords, "6.2", 2));

    // A list without its two default coordinates gets them before the first preset.
    QStringList empty;
    storePreset(empty, rec({"Sea", "7", "8", "", ""}), 2, {"52.139614", "6.2078"});
    EXPECT_EQ(empty.mid(0, 2), (QStringList{"52.139614", "6.2078"}));
    EXPECT_EQ(presetName(empty.at(2)), "Sea");
}

TEST(PresetRecords, SortingIgnoresCaseAndLeavesTheDefaultCoordinatesInPlace)
{
    QStringList coords = {"9.9", "1.1", rec({"zoo", "1"}), rec({"Alps", "2"}), rec({"beach", "3"})};
    sortPresetRecords(coords, 2);
    EXPECT_EQ(coords, (QStringList{"9.9", "1.1", rec({"Alps", "2"}), rec({"beach", "3"}), rec({"zoo", "1"})}));
}

TEST(PresetRecords, WhatTheFileCannotKeepIsMadeSafeOrRefused)
{
    // A separator inside a field would split it; a line break inside a name would change it
    // at the next start.
    EXPECT_EQ(makePresetRecord({"Trip", QString("a") + sep + "b", "line\none"}),
              rec({"Trip", "a b", "line\none"}));
    EXPECT_EQ(storablePresetName(QString("North") + sep + "South\r\nEast\nWest\r"), "North South East West ");
    EXPECT_EQ(storablePresetName("  as typed  "), "  as typed  ");

    struct Case { const char *name; bool fits; };
    for (const Case &c : {Case{"[artist]", false}, Case{"  [x", false}, Case{"x [y]", true}, Case{"Holiday", true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presetNameFitsFile(QString::fromUtf8(c.name)), c.fits);
    }
}

TEST(PresetRecords, SignsAreSpeltOutAndTitleCaseStartsEveryWord)
{
    EXPECT_EQ(spellOutSigns(QString::fromUtf8("© 2024 Ann © ® ™")),
              "Copyright (c) 2024 Ann Copyright (c) Registered Trademark (r) Trademark (tm)");
    EXPECT_EQ(titleCase("new york, SEA, émile zola"), QString::fromUtf8("New York, Sea, Émile Zola"));
}

} // namespace
