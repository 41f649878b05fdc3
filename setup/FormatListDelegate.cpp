/*
 * Draws the items of the photo-format list in two columns, pattern then description, and toggles
 * their check boxes on a single left click. paint clears the item's text and lets the style draw
 * the check box, selection and focus, then writes the text itself, split at its first tab.
 * editorEvent takes mouse releases before the base delegate can.
 */
#include "setup/FormatListDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "setup/PhotoFormats.h"

namespace tallowmere {

namespace {

// Where the description column starts: past the widest pattern, plus a gap.
int DescriptionColumn(const QFontMetrics& metrics)
{
    // The column depends only on the font and the format table, so every row lines up at the same
    // place whatever its own pattern is.
    int widest = 0;
    for (const PhotoFormat& format : kPhotoFormats) {
        QString pattern = QString::fromLatin1(format.pattern);
        pattern.chop(1);  // the ';'
        widest = std::max(widest, metrics.horizontalAdvance(pattern));
    }
    return widest + 3 * metrics.averageCharWidth();
}

}  // namespace

void FormatListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A copy, since option is const and initStyleOption fills in the index's text, check state and
    // font.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const QString text = item.text;

    // The check box, selection and focus as usual, the text by hand in two columns.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    // A text without a tab is all pattern. With a tab, everything after the first one, tabs
    // removed, is the description: "*.ABC\tSome format" gives "*.ABC" and "Some format".
    const qsizetype tab = text.indexOf(u'\t');
    const QString pattern = (tab < 0 ? text : text.left(tab)).trimmed();
    const QString description = tab < 0 ? QString() : text.mid(tab).remove(u'\t').trimmed();

    painter->save();
    const bool isSelected = item.state & QStyle::State_Selected;
    const auto group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(item.palette.color(group, isSelected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(item.font);
    const QRect body = textRect.adjusted(2, 0, 0, 0);
    painter->drawText(body, Qt::AlignLeft | Qt::AlignVCenter, pattern);
    // Only the description is elided; the pattern is drawn whole from the left edge.
    const int column = DescriptionColumn(item.fontMetrics);
    const QRect rest = body.adjusted(column, 0, 0, 0);
    painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                      item.fontMetrics.elidedText(description, Qt::ElideRight, rest.width()));
    painter->restore();
}

bool FormatListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    const bool isCheckable = index.flags() & Qt::ItemIsUserCheckable;
    if (!isCheckable || !(index.flags() & Qt::ItemIsEnabled)) return false;
    if (event->type() == QEvent::MouseButtonDblClick) return true;  // a double click is two clicks already
    if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);

    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A release of another button, or outside the item, is left unhandled and changes nothing.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
    const auto state = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    // Anything but Checked becomes Checked, so a partly checked item turns checked on a click.
    return model->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

}  // namespace tallowmere
