#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

// The ambient Material 3 theme: the light colour scheme generated from one seed colour and the
// type scale. There is no dark variant; the platform's dark preference does not change it.
class Material : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor seedColor READ seedColor WRITE setSeedColor NOTIFY schemeChanged)
    // Role name (primary, onPrimary, inversePrimary, surface, ...) to colour.
    Q_PROPERTY(QVariantMap scheme READ scheme NOTIFY schemeChanged)
    // Role name (titleLarge, bodyMedium, headlineMedium, bodySmall) to font and to line height.
    Q_PROPERTY(QVariantMap fonts READ fonts NOTIFY typeScaleChanged)
    Q_PROPERTY(QVariantMap lineHeights READ lineHeights NOTIFY typeScaleChanged)

public:
    explicit Material(QObject *parent = nullptr);

    QColor seedColor() const { return m_seedColor; }
    void setSeedColor(const QColor &seed);
    QVariantMap scheme() const { return m_scheme; }
    QVariantMap fonts() const { return m_fonts; }
    QVariantMap lineHeights() const { return m_lineHeights; }

signals:
    void schemeChanged();
    void typeScaleChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTypeScale();

    QColor m_seedColor;
    QVariantMap m_scheme;
    QVariantMap m_fonts;
    QVariantMap m_lineHeights;
    double m_basePointSize;
};
