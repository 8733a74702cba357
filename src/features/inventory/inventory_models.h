#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/label_set.h"
#include "domain/stock_level.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QSet>

// The word a stock level shows ("Sắp hết", "Hết", "Âm kho"; none for ok) and its colour.
QString stockLevelWord(StockLevel level);
QColor stockLevelColour(StockLevel level);

// The word of a movement kind in the stock history ("Tồn đầu", "Nhập kho", …).
QString stockKindWord(StockKind kind);
// Whether a person may reverse a movement of this kind from the history.
bool reversibleByHand(StockKind kind);

// The subtitle of an ingredient row: "Tồn " + quantity, the threshold when set, the value and
// the average cost when known, joined by " · ".
QString ingredientSubtitle(const Ingredient &row);

// The listed ingredients of the stock tab, in the order given; each row carries its level,
// the texts of its tile and an action button (the row's menu).
class IngredientListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 100, levelRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Ingredient> rows);
    const QList<Ingredient> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Ingredient> rows_;
};

// The newest stock movements, newest first, with the ingredient each belongs to and whether
// it has been given back or reversed.
class MovementListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 100, reversibleRole };

    using QAbstractListModel::QAbstractListModel;

    void setContent(QList<StockMovement> movements, QHash<qint64, Ingredient> ingredients,
        QSet<qint64> reversed, LabelSet labels);
    const QList<StockMovement> &movements() const { return movements_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The texts of one row as the tile shows them.
    QString titleOf(const StockMovement &m) const;
    QString subtitleOf(const StockMovement &m) const;
    QString quantityOf(const StockMovement &m) const;
    // The receipt as a question that changes it names it: its kind, item, quantity with the
    // unit, and business date.
    QString sentenceOf(const StockMovement &m) const;
    bool isReversed(const StockMovement &m) const { return reversed_.contains(m.id); }
    // Whether the row offers "Đảo phiếu".
    bool offersReverse(const StockMovement &m) const;

private:
    QList<StockMovement> movements_;
    QHash<qint64, Ingredient> ingredients_;
    QSet<qint64> reversed_;
    LabelSet labels_;
};
