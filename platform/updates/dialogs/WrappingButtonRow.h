#pragma once

#include <QQuickItem>
#include <QtQmlIntegration>

// A dialog's buttons in their order, at the row's trailing edge. Those that do not fit its width
// move to a line above, so the last button (the dialog's answer) keeps the bottom corner; the
// row's implicit width is one line's, its implicit height that of the lines it needs. Mirrored,
// each line runs from the leading edge the other way. Children keep their own size.
class WrappingButtonRow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)

public:
    explicit WrappingButtonRow(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);

signals:
    void spacingChanged();
    void mirroredChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void placeButtons();

    qreal m_spacing = 0;
    bool m_mirrored = false;
};
