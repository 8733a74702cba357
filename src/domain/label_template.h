#pragma once

#include "domain/label_key.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

// A built-in vocabulary of one trade. The café words are the defaults under every template:
// a template that leaves a key out takes the café word for it.
class LabelTemplate
{
public:
    // "cafe", "clothing", "retail", "restaurant" or "salon".
    const QString &id() const { return id_; }
    // The name the labels editor lists, e.g. "Quán cà phê".
    const QString &name() const { return name_; }
    // The words this template defines itself.
    const QMap<LabelKey, QString> &ownWords() const { return ownWords_; }
    // The template's word for `key`: its own, or the café word when it defines none.
    QString word(LabelKey key) const;

    // The five templates in the order of the editor's choice list.
    static const QList<LabelTemplate> &all();
    static const LabelTemplate &cafe();
    // The template whose id equals `id` exactly (case-sensitive), or null.
    static const LabelTemplate *tryById(QStringView id);
    // As tryById, falling back to the café template for an unknown id.
    static const LabelTemplate &byId(QStringView id);

private:
    LabelTemplate(QString id, QString name, QMap<LabelKey, QString> ownWords);

    QString id_;
    QString name_;
    QMap<LabelKey, QString> ownWords_;
};
