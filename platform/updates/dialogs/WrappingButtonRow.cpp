/*
 * Lays out the visible children in lines that end at the trailing edge, and reports the space they
 * need as the implicit size. Changes to the spacing, the mirroring, the width or the children only
 * call polish(), so several of them before a frame end in one placeButtons() pass from
 * updatePolish(). Completion places the buttons directly instead of waiting for that pass.
 */
#include "WrappingButtonRow.h"

#include <algorithm>
#include <QList>

WrappingButtonRow::WrappingButtonRow(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void WrappingButtonRow::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_spacing, spacing))
        return;
    m_spacing = spacing;
    polish();
    emit spacingChanged();
}

void WrappingButtonRow::setMirrored(bool mirrored)
{
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    polish();
    emit mirroredChanged();
}

// Placed before the first frame too, so the window is sized from the lines at once.
void WrappingButtonRow::componentComplete()
{
    QQuickItem::componentComplete();
    placeButtons();
}

void WrappingButtonRow::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        QQuickItem *child = value.item;
        for (const auto changed :
            { &QQuickItem::visibleChanged, &QQuickItem::widthChanged, &QQuickItem::heightChanged })
            connect(child, changed, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Without this, a child moved to another parent would go on scheduling layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void WrappingButtonRow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only the width decides where lines break; a height that follows the implicit height set by
    // placeButtons() must not start another pass.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void WrappingButtonRow::updatePolish()
{
    placeButtons();
}

void WrappingButtonRow::placeButtons()
{
    QList<QQuickItem *> shown;
    for (QQuickItem *child : childItems()) {
        if (child->isVisible())
            shown.append(child);
    }
    qreal oneLine = 0;
    for (const QQuickItem *button : std::as_const(shown))
        oneLine += button->width() + (button == shown.first() ? 0 : m_spacing);
    // Without a width yet (as its parent is still being laid out), one line.
    const qreal available = widthValid() && width() > 0 ? width() : oneLine;

    // Filled from the last button back, each line as full as the width lets it be (give or take
    // the rounding of summing the same widths in another order).
    constexpr qreal rounding = 0.01;
    QList<QList<QQuickItem *>> lines { {} };
    qreal lineWidth = 0;
    for (auto each = shown.crbegin(); each != shown.crend(); ++each) {
        QQuickItem *button = *each;
        // With width 200, spacing 10 and three buttons of 80, the last two take 170; the first
        // would make 260, so it opens a line above. A button wider than the row still gets a line
        // of its own, since an empty line accepts whatever comes.
        if (!lines.first().isEmpty() && lineWidth + m_spacing + button->width() > available + rounding) {
            lines.prepend({});
            lineWidth = 0;
        }
        lineWidth += (lines.first().isEmpty() ? 0 : m_spacing) + button->width();
        lines.first().prepend(button);
    }

    qreal y = 0;
    for (const QList<QQuickItem *> &line : std::as_const(lines)) {
        qreal used = 0;
        qreal lineHeight = 0;
        for (const QQuickItem *button : line) {
            used += button->width() + (button == line.first() ? 0 : m_spacing);
            lineHeight = std::max(lineHeight, button->height());
        }
        qreal x = available - used;
        for (QQuickItem *button : line) {
            // Mirroring reflects the position within the width: of two 80s in 200 with spacing 10,
            // x 30 becomes 90 and x 120 becomes 0.
            const qreal placedX = m_mirrored ? available - x - button->width() : x;
            button->setPosition({ placedX, y + (lineHeight - button->height()) / 2 });
            x += button->width() + m_spacing;
        }
        y += lineHeight + m_spacing;
    }
    // The loop adds a spacing after the last line too, so it is taken off; with no button shown
    // the height is 0.
    setImplicitSize(oneLine, std::max<qreal>(0, y - m_spacing));
}
