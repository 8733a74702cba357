/*
 * Checks the words the program shows for things such as menu, table or kitchen. A LabelTemplate
 * supplies the words for one kind of shop, and a LabelSet combines a template with cleaned
 * overrides. The set is stored as JSON and read back leniently: unusable input falls back to the
 * cafe template, and unusable members are skipped. Equality rests on the template id and the words
 * in force, not on the order of the overrides.
 */
#include "domain/label_set.h"

#include "domain/label_template.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(LabelKey, NamesAndCaptionsFollowKeyOrder)
{
    // A set collapses repeats, so reaching labelKeyCount proves that no two keys share a name.
    QSet<QString> names;
    for (LabelKey key : allLabelKeys) {
        names.insert(labelKeyName(key));
        EXPECT_FALSE(labelKeyCaption(key).isEmpty());
    }
    EXPECT_EQ(names.size(), labelKeyCount);
    // These names are also the member names in the stored JSON. Renaming one would make saved
    // overrides for that key unknown, and they would be ignored on reading.
    EXPECT_EQ(labelKeyName(LabelKey::menu), QStringLiteral("menu"));
    EXPECT_EQ(labelKeyName(LabelKey::kitchenTitle), QStringLiteral("kitchenTitle"));
    EXPECT_EQ(labelKeyName(LabelKey::reportTablesTab), QStringLiteral("reportTablesTab"));
    EXPECT_EQ(labelKeyCaption(LabelKey::kitchenShort),
        QStringLiteral("Nơi thực hiện (nói gọn, chữ thường)"));
}

TEST(LabelTemplate, FiveTemplatesInChoiceOrder)
{
    QStringList ids;
    QStringList names;
    for (const LabelTemplate &t : LabelTemplate::all()) {
        ids.append(t.id());
        names.append(t.name());
    }
    EXPECT_EQ(ids,
        QStringList({QStringLiteral("cafe"), QStringLiteral("clothing"), QStringLiteral("retail"),
            QStringLiteral("restaurant"), QStringLiteral("salon")}));
    EXPECT_EQ(names,
        QStringList({QStringLiteral("Quán cà phê"), QStringLiteral("Cửa hàng quần áo"),
            QStringLiteral("Cửa hàng tạp hóa"), QStringLiteral("Nhà hàng"),
            QStringLiteral("Tiệm tóc / spa")}));
}

TEST(LabelTemplate, LookupIsExactWithCafeAsFallback)
{
    // An ASSERT, because the next line dereferences the pointer and the test must stop if it is
    // null.
    ASSERT_NE(LabelTemplate::tryById(u"salon"), nullptr);
    EXPECT_EQ(LabelTemplate::tryById(u"salon")->id(), QStringLiteral("salon"));
    EXPECT_EQ(LabelTemplate::tryById(u"Salon"), nullptr);
    EXPECT_EQ(LabelTemplate::tryById(u""), nullptr);
    // byId always has a template to return and uses cafe for an unknown id, whereas tryById
    // reports the miss with a null pointer.
    EXPECT_EQ(LabelTemplate::byId(u"bakery").id(), QStringLiteral("cafe"));
    // A template states just the words of its own. Restaurant has four, yet a LabelSet built from
    // it still has a word for each key.
    EXPECT_EQ(LabelTemplate::tryById(u"restaurant")->ownWords().size(), 4);
}

TEST(LabelSet, TemplateWords)
{
    struct Case
    {
        const char16_t *templateId;
        LabelKey key;
        const char *word;
    };
    // Some words are shared between templates, as with the menu word of cafe and restaurant. The
    // salon's report tab contains its table word, "Ghế / phòng".
    const Case cases[] = {
        {u"cafe", LabelKey::menu, "Thực đơn"},
        {u"cafe", LabelKey::kitchenTicket, "In order"},
        {u"cafe", LabelKey::reportTablesTab, "Bàn & Ca làm việc"},
        {u"restaurant", LabelKey::kitchen, "Bếp"},
        {u"restaurant", LabelKey::kitchenWho, "bếp"},
        {u"restaurant", LabelKey::kitchenTitle, "ORDER BẾP"},
        {u"restaurant", LabelKey::kitchenDocName, "Order bếp"},
        {u"restaurant", LabelKey::menu, "Thực đơn"},
        {u"restaurant", LabelKey::kitchenSupplement, "ORDER BỔ SUNG"},
        {u"clothing", LabelKey::option, "Kích cỡ / màu"},
        {u"clothing", LabelKey::optionHint, "size S, M, L, màu"},
        {u"retail", LabelKey::recipe, "Quy đổi"},
        {u"retail", LabelKey::kitchen, "Kho"},
        {u"salon", LabelKey::table, "Ghế / phòng"},
        {u"salon", LabelKey::reportTablesTab, "Ghế / phòng & Ca làm việc"},
        {u"salon", LabelKey::ingredient, "Vật tư"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LabelSet::fromTemplate(c.templateId).of(c.key), utf8(c.word)) << c.word;

    // Crosses the templates with the keys, so a new key or template that leaves a word empty fails
    // here.
    for (const LabelTemplate &t : LabelTemplate::all()) {
        const LabelSet labels = LabelSet::fromTemplate(t.id());
        EXPECT_EQ(labels.templateId(), t.id());
        EXPECT_TRUE(labels.overrides().isEmpty());
        for (LabelKey key : allLabelKeys)
            EXPECT_FALSE(labels.of(key).isEmpty());
    }
}

TEST(LabelSet, OverridesAreCleanedBeforeUse)
{
    const auto run = [](int n, char c) { return QString(n, QLatin1Char(c)); };
    const QString space = QStringLiteral(" ");
    struct Case
    {
        QString given;
        QString kept; // empty: the override is dropped
    };
    // Cleaning trims the ends and turns each inner run of whitespace, tabs and line breaks
    // included, into one space. The result is dropped if it is empty, longer than 40 units or
    // equal to the template's own word, here "Món". Length is measured after cleaning: the last
    // case has 2 + 19 + 6 + 20 + 3 = 50 units as given and 19 + 1 + 20 = 40 afterwards.
    const Case cases[] = {
        {QStringLiteral("  Đồ   uống  "), QStringLiteral("Đồ uống")},
        {QStringLiteral("Đồ\t\nuống"), QStringLiteral("Đồ uống")},
        {QStringLiteral("Món"), {}},
        {QStringLiteral("  Món "), {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("   "), {}},
        {run(41, 'a'), {}},
        {run(40, 'a'), run(40, 'a')},
        // 45 units that become 40 once trimmed and collapsed.
        {run(2, ' ') + run(19, 'b') + run(6, ' ') + run(20, 'c') + run(3, ' '),
            run(19, 'b') + space + run(20, 'c')},
    };
    for (const Case &c : cases) {
        const LabelSet labels = LabelSet::fromTemplate(u"cafe", {{LabelKey::product, c.given}});
        // An empty text can stand for "dropped" because an empty override is never kept.
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(labels.product(), c.kept);
            EXPECT_EQ(labels.overrides(), LabelOverrides({{LabelKey::product, c.kept}}));
        } else {
            EXPECT_TRUE(labels.overrides().isEmpty()) << c.given.toStdString();
            // A dropped override leaves no trace: the set equals one built without it.
            EXPECT_EQ(labels, LabelSet::cafe());
        }
    }
}

TEST(LabelSet, UnknownTemplateIsCafeAndOverridesStillApply)
{
    const LabelSet labels
        = LabelSet::fromTemplate(u"bakery", {{LabelKey::table, QStringLiteral("Kệ")}});
    // The set reports the template actually used, not the unknown id it was given.
    EXPECT_EQ(labels.templateId(), QStringLiteral("cafe"));
    EXPECT_EQ(labels.table(), QStringLiteral("Kệ"));
    EXPECT_EQ(labels.menu(), QStringLiteral("Thực đơn"));
}

TEST(LabelSet, ALaterOverrideOfTheSameKeyWinsInItsFirstPlace)
{
    const LabelSet labels = LabelSet::fromTemplate(u"cafe",
        {
            {LabelKey::table, QStringLiteral("Kệ")},
            {LabelKey::menu, QStringLiteral("Bảng giá")},
            {LabelKey::table, QStringLiteral("Sạp")},
        });
    // The repeated key takes its new word but stays ahead of menu. The order matters because
    // toJson writes the overrides in list order.
    EXPECT_EQ(labels.overrides(),
        LabelOverrides({{LabelKey::table, QStringLiteral("Sạp")},
            {LabelKey::menu, QStringLiteral("Bảng giá")}}));
}

TEST(LabelSet, EqualityLooksAtTemplateAndEffectiveWords)
{
    EXPECT_EQ(LabelSet(), LabelSet::cafe());
    EXPECT_EQ(LabelSet::fromTemplate(u"cafe"), LabelSet::cafe());
    EXPECT_NE(LabelSet::fromTemplate(u"restaurant"), LabelSet::cafe());

    // The same words in force under another template id are another set.
    LabelOverrides restaurantWords;
    // Words that equal the cafe's own are dropped as overrides, but the words in force still match
    // restaurant for each key. Only the template id can then make the two sets differ.
    for (LabelKey key : allLabelKeys)
        restaurantWords.append({key, LabelSet::fromTemplate(u"restaurant").of(key)});
    const LabelSet lookalike = LabelSet::fromTemplate(u"cafe", restaurantWords);
    EXPECT_NE(lookalike, LabelSet::fromTemplate(u"restaurant"));

    const LabelSet a = LabelSet::fromTemplate(u"salon", {{LabelKey::menu, QStringLiteral("Giá")}});
    const LabelSet b = LabelSet::fromJson(a.toJson());
    EXPECT_EQ(a, b);
    // Equal sets must hash alike, or lookups in QSet and QHash would miss them.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, LabelSet::fromTemplate(u"salon"));
}

TEST(LabelSet, FromJsonFallsBackToCafeForUnusableText)
{
    // Covers absent and blank text, valid JSON that is not an object, and broken JSON. An array is
    // refused even when it holds a usable object.
    const std::optional<QString> texts[] = {
        std::nullopt,
        QString(),
        QStringLiteral(""),
        QStringLiteral("  \n "),
        QStringLiteral("[]"),
        QStringLiteral("[{\"template\":\"salon\"}]"),
        QStringLiteral("42"),
        QStringLiteral("null"),
        QStringLiteral("\"salon\""),
        QStringLiteral("không phải JSON"),
        QStringLiteral("{\"template\":\"salon\""),
    };
    for (const std::optional<QString> &text : texts) {
        const LabelSet labels = LabelSet::fromJson(text);
        EXPECT_EQ(labels, LabelSet::cafe())
            << text.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_TRUE(labels.overrides().isEmpty());
    }
}

TEST(LabelSet, FromJsonReadsWhatItCanAndIgnoresTheRest)
{
    struct Case
    {
        const char *json;
        const char16_t *templateId;
        LabelOverrides overrides;
    };
    // A template that is not a string counts as unknown and gives cafe, while its labels still
    // apply. In the mixed case only "table" survives: 7 and null are not strings, "shelf" is no
    // key, and "Table" differs in case.
    const Case cases[] = {
        {R"({"template":"salon"})", u"salon", {}},
        {R"({"template":"salon","labels":[]})", u"salon", {}},
        {R"({"template":"salon","labels":"menu"})", u"salon", {}},
        {R"({"template":"bakery","labels":{"table":"Kệ"}})", u"cafe",
            {{LabelKey::table, QStringLiteral("Kệ")}}},
        {R"({"template":3,"labels":{"table":"Kệ"}})", u"cafe",
            {{LabelKey::table, QStringLiteral("Kệ")}}},
        {R"({"labels":{"menu":7,"table":"Kệ","shelf":"Giá","Table":"Sạp","product":null}})",
            u"cafe", {{LabelKey::table, QStringLiteral("Kệ")}}},
        // Read in key order, and cleaned again on reading.
        {R"({"template":"retail","labels":{"table":" Kệ  hàng ","menu":"Danh mục hàng","product":"Hàng"}})",
            u"retail",
            {{LabelKey::product, QStringLiteral("Hàng")},
                {LabelKey::table, QStringLiteral("Kệ hàng")}}},
    };
    for (const Case &c : cases) {
        const LabelSet labels = LabelSet::fromJson(QString::fromUtf8(c.json));
        EXPECT_EQ(labels.templateId(), QString::fromUtf16(c.templateId)) << c.json;
        EXPECT_EQ(labels.overrides(), c.overrides) << c.json;
        // Reading must lead to the same set as building it directly from the template and the
        // expected overrides. For retail, "Danh mục hàng" is not among them, because it is the
        // template's own word.
        EXPECT_EQ(labels, LabelSet::fromTemplate(c.templateId, c.overrides)) << c.json;
    }
}

TEST(LabelSet, ToJsonKeepsMemberOrderAndWritesTextAsItIs)
{
    struct Case
    {
        LabelSet labels;
        const char *json;
    };
    // The text is compared exactly: template before labels, overrides in their given order, no
    // spaces, and Vietnamese letters unescaped. A QJsonObject sorts its members by name and would
    // put labels first.
    const Case cases[] = {
        {LabelSet::cafe(), R"({"template":"cafe","labels":{}})"},
        {LabelSet::fromTemplate(u"salon"), R"({"template":"salon","labels":{}})"},
        {LabelSet::fromTemplate(u"cafe",
             {{LabelKey::table, QStringLiteral("Kệ")},
                 {LabelKey::menu, QStringLiteral("Bảng giá")}}),
            R"({"template":"cafe","labels":{"table":"Kệ","menu":"Bảng giá"}})"},
        {LabelSet::fromTemplate(
             u"retail", {{LabelKey::product, QStringLiteral("Hàng \"xịn\" \\ A")}}),
            R"({"template":"retail","labels":{"product":"Hàng \"xịn\" \\ A"}})"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.labels.toJson(), QString::fromUtf8(c.json));
        // Equal even when reading reorders the overrides, as with table and menu in the third
        // case, since equality ignores their order.
        const LabelSet back = LabelSet::fromJson(c.labels.toJson());
        EXPECT_EQ(back, c.labels) << c.json;
    }
    // Reading takes the members in key order, whatever order they were written in.
    const LabelSet back = LabelSet::fromJson(cases[2].labels.toJson());
    EXPECT_EQ(back.overrides(),
        LabelOverrides({{LabelKey::menu, QStringLiteral("Bảng giá")},
            {LabelKey::table, QStringLiteral("Kệ")}}));
}

TEST(LabelSet, ToJsonEscapesWhatJsonCannotHoldRaw)
{
    // A lone surrogate cannot travel as UTF-8; it is written as an escape and read back.
    QString word = QStringLiteral("Kệ");
    word += QChar(0xD800);
    const LabelSet labels = LabelSet::fromTemplate(u"cafe", {{LabelKey::table, word}});
    EXPECT_EQ(labels.toJson(),
        QStringLiteral("{\"template\":\"cafe\",\"labels\":{\"table\":\"Kệ\\ud800\"}}"));
}

TEST(LabelSet, LcLowerCasesOnlyTheFirstUnit)
{
    const LabelSet cafe = LabelSet::cafe();
    EXPECT_EQ(cafe.lc(LabelKey::menu), QStringLiteral("thực đơn"));
    // The rest of the word is left alone, so an all-capitals title comes out as "oRDER PHA CHẾ".
    // Lower-casing this way suits words written with one leading capital.
    EXPECT_EQ(cafe.lc(LabelKey::kitchenTitle), QStringLiteral("oRDER PHA CHẾ"));
    EXPECT_EQ(cafe.tableLc(), QStringLiteral("bàn"));
    EXPECT_EQ(cafe.recipeLc(), QStringLiteral("công thức"));

    // The lower-cased form is taken from the word in force, override included, and handles letters
    // outside ASCII such as "Đ". The stored word keeps its capital.
    const LabelSet own
        = LabelSet::fromTemplate(u"cafe", {{LabelKey::ingredient, QStringLiteral("Đồ khô")}});
    EXPECT_EQ(own.ingredientLc(), QStringLiteral("đồ khô"));
    EXPECT_EQ(own.ingredient(), QStringLiteral("Đồ khô"));
}
