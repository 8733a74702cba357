#pragma once

#include "domain/label_key.h"
#include "domain/label_set.h"
#include "ui/back_navigation.h"

#include <QStringList>
#include <QWidget>

#include <array>

class AppServices;
class AsyncBody;
class LimitedTextField;
class QComboBox;
class QLabel;
class QPushButton;
class Router;

// The three lines of the labels editor's preview card: the words of `labels` as the menu,
// the tables and the kitchen, and the options and the stock show them.
QStringList labelPreviewLines(const LabelSet &labels);

// "Tên gọi theo ngành": the owner picks the built-in template nearest to the shop's trade and
// may then change any of the twenty words, watching a preview. The stored set is read once
// when the screen opens; later changes do not touch the fields. Saving stores the set and
// makes every screen take the new words. Leaving with words not saved (the back arrow, Escape,
// the window's close) asks first whether to throw them away.
class LabelsPage : public QWidget, public LeaveGuard
{
    Q_OBJECT

public:
    LabelsPage(AppServices &services, Router &router, QWidget *parent = nullptr);

    // The set being edited: the chosen template with the fields' words over it. A field left
    // equal to the template's word, or emptied, means the template's word.
    LabelSet current() const;

    bool isLoaded() const { return loaded_; }
    bool isSaving() const { return saving_; }
    QComboBox *templateChoice() const { return templates_; }
    QPushButton *restoreButton() const { return restore_; }
    QPushButton *saveButton() const { return save_; }
    LimitedTextField *field(LabelKey key) const { return fields_.at(size_t(key)); }
    QStringList previewLines() const;

    // Stores current() once; a press while a save runs does nothing.
    void save();

    // Whether the fields hold words other than the stored ones (a save under way counts as
    // stored).
    bool hasUnsavedChanges() const;
    // True without unsaved changes; otherwise asks whether to throw them away.
    bool mayLeave() override;

private:
    void load();
    QWidget *buildForm();
    QWidget *buildPreview();
    // Shows `labels`: its template is chosen and every field takes its word in force.
    void apply(const LabelSet &labels);
    void chooseTemplate(int index);
    void showPreview();
    void setSaving(bool saving);

    AppServices &services_;
    AsyncBody *body_;
    QComboBox *templates_;
    QPushButton *restore_;
    QPushButton *save_;
    std::array<LimitedTextField *, labelKeyCount> fields_ {};
    std::array<QLabel *, 3> preview_ {};
    LabelSet stored_;
    QString templateId_ = QStringLiteral("cafe");
    bool loaded_ = false;
    bool saving_ = false;
    bool applying_ = false;
};
