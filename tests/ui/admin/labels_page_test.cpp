/*
 * Tests the page where a shop picks a template of words and edits them. A test opens the page,
 * waits for the stored set to fill the fields, chooses a template or types, and then compares the
 * fields, the preview, the LabelSet from current() and what the settings store holds after a save.
 * A stored set is a template id with overrides for the words that differ from the template. Saving
 * runs in the background, so the store is read only once the page has stopped saving.
 */
#include "admin/admin_fixture.h"
#include "domain/label_template.h"
#include "features/settings/labels_page.h"
#include "features/settings/limited_text_field.h"
#include "form_keys.h"
#include "support/wait_for.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class LabelsPageTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        signInAs(StaffRole::owner);
    }

    std::unique_ptr<LabelsPage> open()
    {
        auto page = std::make_unique<LabelsPage>(services(), router);
        show(*page);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; a page
        // that did not load is still handed to the test.
        EXPECT_TRUE(waitFor([&] { return page->isLoaded(); }));
        return page;
    }

    // Reads from the store and not from the page or the services, so it shows what a save really
    // wrote.
    LabelSet storedLabels()
    {
        auto store = settings();
        return onWorker([store] { return store->labels(); });
    }

    static void choose(LabelsPage &page, const QString &templateName)
    {
        // findText() gives -1 for a name that is not in the list, and the check stops before -1
        // clears the choice.
        const int index = page.templateChoice()->findText(templateName);
        ASSERT_GE(index, 0);
        page.templateChoice()->setCurrentIndex(index);
        // Qt sends activated() only when a person picks an entry, not for setCurrentIndex(), so it
        // is sent by hand to act as a person's choice.
        emit page.templateChoice()->activated(index);
    }

    static void type(LabelsPage &page, LabelKey key, const QString &text)
    {
        // As typed: insert() stops at the length limit as typing does.
        QLineEdit *edit = page.field(key)->edit();
        edit->clear();
        edit->insert(text);
    }

    // The wait means something only because the page counts as saving from the click on. It also
    // ends when the save is refused, so the caller checks the outcome.
    void saveAndWait(LabelsPage &page)
    {
        page.saveButton()->click();
        ASSERT_TRUE(waitFor([&] { return !page.isSaving(); }));
    }
};

// The expected lines are put together from the set's own words, so this fixes which words share a
// line and the marks between them, not the wording of the café template.
TEST(LabelPreview, ThreeLinesOfTheSetsWords)
{
    const LabelSet cafe = LabelSet::cafe();
    const QStringList lines = labelPreviewLines(cafe);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
        cafe.menu() + QStringLiteral(" · ") + cafe.category() + QStringLiteral(" · ")
            + cafe.addItem());
    EXPECT_EQ(lines[1],
        cafe.table() + QStringLiteral(" (vd. ") + cafe.tableExample() + QStringLiteral(") · ")
            + cafe.kitchenTicket() + QStringLiteral(" → ") + cafe.kitchen());
    EXPECT_EQ(lines[2],
        cafe.option() + QStringLiteral(" (") + cafe.optionHint() + QStringLiteral(") · ")
            + cafe.ingredient() + QStringLiteral(" · ") + cafe.recipe());
}

// With nothing stored, the café template stands in, and each field, the preview and current() must
// agree on it.
TEST_F(LabelsPageTest, OpensOnTheCafeWordsWhenNothingIsStored)
{
    auto page = open();
    QStringList names;
    for (int i = 0; i < page->templateChoice()->count(); ++i)
        names << page->templateChoice()->itemText(i);
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("Quán cà phê"), QStringLiteral("Cửa hàng quần áo"),
            QStringLiteral("Cửa hàng tạp hóa"), QStringLiteral("Nhà hàng"),
            QStringLiteral("Tiệm tóc / spa")}));
    EXPECT_EQ(page->templateChoice()->currentText(), QStringLiteral("Quán cà phê"));
    for (LabelKey key : allLabelKeys)
        EXPECT_EQ(page->field(key)->text(), LabelSet::cafe().of(key));
    EXPECT_EQ(page->previewLines(), labelPreviewLines(LabelSet::cafe()));
    EXPECT_EQ(page->current(), LabelSet::cafe());
}

TEST_F(LabelsPageTest, ATemplateOverwritesEveryFieldAndSavesWithoutOverrides)
{
    auto page = open();
    type(*page, LabelKey::menu, QStringLiteral("Sổ tay"));
    choose(*page, QStringLiteral("Nhà hàng"));
    // The restaurant template has the same word for the menu as the café one, so the café word
    // here shows that the typed one was replaced.
    EXPECT_EQ(page->field(LabelKey::menu)->text(), LabelSet::cafe().menu()); // typed word gone
    EXPECT_EQ(page->field(LabelKey::kitchen)->text(), QStringLiteral("Bếp"));
    EXPECT_EQ(page->field(LabelKey::kitchenWho)->text(), QStringLiteral("bếp"));
    EXPECT_EQ(page->field(LabelKey::kitchenTitle)->text(), QStringLiteral("ORDER BẾP"));
    EXPECT_EQ(page->field(LabelKey::kitchenDocName)->text(), QStringLiteral("Order bếp"));
    const LabelSet restaurant = LabelSet::fromTemplate(u"restaurant");
    EXPECT_EQ(page->previewLines(), labelPreviewLines(restaurant));

    saveAndWait(*page);
    const LabelSet saved = storedLabels();
    EXPECT_EQ(saved.templateId(), QStringLiteral("restaurant"));
    // Each field holds the template's own word, so the template id alone describes the set and no
    // override is stored.
    EXPECT_TRUE(saved.overrides().isEmpty());
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã lưu tên gọi."));
    // Every screen takes the new words.
    EXPECT_TRUE(
        waitFor([&] { return services().labels().templateId() == QStringLiteral("restaurant"); }));
}

TEST_F(LabelsPageTest, RestoreBringsBackTheCafeWords)
{
    auto page = open();
    choose(*page, QStringLiteral("Tiệm tóc / spa"));
    // Both the template and a word are changed first, so that restoring has to undo the two of
    // them.
    type(*page, LabelKey::table, QStringLiteral("Ghế"));
    page->restoreButton()->click();
    EXPECT_EQ(page->templateChoice()->currentText(), QStringLiteral("Quán cà phê"));
    EXPECT_EQ(page->current(), LabelSet::cafe());
    EXPECT_EQ(page->field(LabelKey::table)->text(), LabelSet::cafe().table());
}

TEST_F(LabelsPageTest, EditedWordsAreCleanedAndEmptyOnesMeanTheTemplatesWord)
{
    auto page = open();
    // Three kinds of input: blanks around and inside a word, which become single or vanish; an
    // emptied field; and 45 letters, of which 40 fit.
    type(*page, LabelKey::table, QStringLiteral("  Quầy   số  "));
    type(*page, LabelKey::menu, QString());
    type(*page, LabelKey::kitchen, QString(45, u'x'));
    EXPECT_EQ(page->field(LabelKey::kitchen)->text().size(), 40); // typing stops at 40
    EXPECT_EQ(page->field(LabelKey::kitchen)->counterText(), QString()); // no counter here

    const LabelSet preview = page->current();
    EXPECT_EQ(preview.table(), QStringLiteral("Quầy số"));
    EXPECT_EQ(preview.menu(), LabelSet::cafe().menu());
    EXPECT_TRUE(page->previewLines()[1].startsWith(QStringLiteral("Quầy số (vd. ")));
    EXPECT_TRUE(
        page->previewLines()[0].startsWith(LabelSet::cafe().menu() + QStringLiteral(" · ")));

    saveAndWait(*page);
    // Only table and kitchen are stored. The emptied menu field means the template's word, which
    // is no override and so is absent here.
    const LabelOverrides expected
        = {{LabelKey::table, QStringLiteral("Quầy số")}, {LabelKey::kitchen, QString(40, u'x')}};
    EXPECT_EQ(storedLabels().overrides(), expected);
}

TEST_F(LabelsPageTest, TwoQuickPressesSaveOnce)
{
    auto page = open();
    page->saveButton()->click();
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // Called directly because a disabled button ignores clicks; save() itself has to turn away a
    // second call while the first one runs.
    page->save();
    ASSERT_TRUE(waitFor([&] { return !page->isSaving(); }));
    EXPECT_TRUE(page->saveButton()->isEnabled());
    // A save that goes through leaves one audit row, so a count of 1 shows that the second press
    // did not reach the store.
    EXPECT_EQ(auditCount(QStringLiteral("labels_changed")), 1);
}

TEST_F(LabelsPageTest, TheStoredSetIsAppliedOnceAndLaterChangesLeaveTheFields)
{
    auto store = settings();
    onWorker([store] { store->saveLabels(LabelSet::fromTemplate(u"salon")); });
    auto page = open();
    EXPECT_EQ(page->templateChoice()->currentText(), QStringLiteral("Tiệm tóc / spa"));
    type(*page, LabelKey::product, QStringLiteral("Liệu trình"));
    // This change goes around the open page, as if the words had been saved elsewhere. Reloading
    // and waiting until the services have them makes sure that the page had its chance to react
    // before its fields are checked.
    onWorker([store] { store->saveLabels(LabelSet::fromTemplate(u"retail")); });
    services().reloadLabels();
    ASSERT_TRUE(
        waitFor([&] { return services().labels().templateId() == QStringLiteral("retail"); }));
    EXPECT_EQ(page->templateChoice()->currentText(), QStringLiteral("Tiệm tóc / spa"));
    EXPECT_EQ(page->field(LabelKey::product)->text(), QStringLiteral("Liệu trình"));
}

TEST_F(LabelsPageTest, ARefusalShowsItsMessageAndKeepsTheFields)
{
    // A manager may open the page and read the words but not save them, so the refusal comes only
    // at the save.
    shell.signIn(shell.addStaff(QStringLiteral("Quản lý B"), StaffRole::manager));
    auto page = open();
    type(*page, LabelKey::table, QStringLiteral("Quầy"));
    saveAndWait(*page);
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
    EXPECT_EQ(page->field(LabelKey::table)->text(), QStringLiteral("Quầy"));
    // The store still answers with the café words, so the refused save left nothing behind.
    EXPECT_EQ(storedLabels(), LabelSet::cafe());
}

} // namespace

// Enter in a word saves them all, as Enter saves a dialog.
TEST_F(LabelsPageTest, EnterInAWordSaves)
{
    auto page = open();
    ASSERT_TRUE(
        typeOverAndPressEnter(page->field(LabelKey::product)->edit(), QStringLiteral("Hang")));
    // Each try reads the store again on the database worker, so this passes only once the word is
    // really saved.
    ASSERT_TRUE(waitFor([&] { return storedLabels().product() == QStringLiteral("Hang"); }))
        << "Enter in the word did not save";
    // The word can be in the store before the page has heard back, so the page is kept alive until
    // its save has ended.
    ASSERT_TRUE(waitFor([&] { return !page->isSaving(); }));
}
