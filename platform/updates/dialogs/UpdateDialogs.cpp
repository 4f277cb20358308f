#include "UpdateDialogs.h"

#include "OfflineNetworkAccess.h"
#include "PromptQmlType.h"
#include "UpdateDialogModel.h"
#include "UpdateLogging.h"

#include <algorithm>
#include <cstdlib>
#include <QFont>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QScreen>

namespace {
// A Qt Widgets application draws with its QApplication's palette and font, which Qt Quick
// Controls do not take up by themselves (they follow the platform's theme): the dialog is given
// them, role by role, through the window's palette groups.
void takeTheWidgetsPaletteAndFont(QQuickWindow *window)
{
    QQmlProperty::write(window, QStringLiteral("font"), QGuiApplication::font());
    auto *palette = qvariant_cast<QObject *>(QQmlProperty::read(window, QStringLiteral("palette")));
    if (!palette)
        return;
    const QPalette application = QGuiApplication::palette();
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const std::pair<const char *, QPalette::ColorGroup> groups[]
        = { { "active", QPalette::Active }, { "inactive", QPalette::Inactive }, { "disabled", QPalette::Disabled } };
    for (const auto &[groupName, group] : groups) {
        auto *colors = qvariant_cast<QObject *>(palette->property(groupName));
        if (!colors)
            continue;
        for (int index = 0; index < roles.keyCount(); ++index) {
            QByteArray property = roles.key(index);
            property[0] = char(QChar::toLower(uchar(property[0])));
            const auto role = QPalette::ColorRole(roles.value(index));
            if (role < QPalette::NColorRoles && colors->metaObject()->indexOfProperty(property.constData()) >= 0)
                colors->setProperty(property.constData(), application.color(group, role));
        }
    }
}
} // namespace

UpdateDialogs::UpdateDialogs(UpdatePrompt *prompt, QColor seedColor, QWindow *dialogParent, QObject *parent)
    : QObject(parent)
    , m_prompt(prompt)
    , m_seedColor(seedColor)
    , m_dialogParent(dialogParent)
{
    // A quick check should not flash a progress window, so "checking" waits a moment; an
    // outcome is shown at once.
    m_checkingDelay.setSingleShot(true);
    m_checkingDelay.setInterval(400);
    connect(&m_checkingDelay, &QTimer::timeout, this, [this] {
        if (m_prompt->stage() != UpdatePrompt::Hidden)
            showOnceTheApplicationHasDrawn();
    });
    connect(prompt, &UpdatePrompt::changed, this, [this] {
        if (m_prompt->stage() == UpdatePrompt::Checking && !m_window)
            m_checkingDelay.start();
        else if (m_prompt->stage() != UpdatePrompt::Hidden) {
            // Before the window's own binding shows it again.
            setModality();
            placeOverTheApplication();
            showOnceTheApplicationHasDrawn();
        }
    });
    // A window that is shown but never drawn (minimised at start, say) holds the dialog back for
    // a moment only.
    m_firstFrameWait.setSingleShot(true);
    m_firstFrameWait.setInterval(2000);
    connect(&m_firstFrameWait, &QTimer::timeout, this, &UpdateDialogs::ensureWindow);
}

void UpdateDialogs::showOnceTheApplicationHasDrawn()
{
    if (m_window || m_firstFrameWait.isActive())
        return;
    // Each shown window that has not been seen drawing is asked for a frame, and the dialog waits
    // for it: the first frame of a window still starting, one frame of any other.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        if (!quickWindow || !quickWindow->isVisible() || m_windowsSeenDrawing.contains(quickWindow))
            continue;
        m_firstFrameConnections.append(connect(
            quickWindow, &QQuickWindow::frameSwapped, this,
            [this, quickWindow] {
                m_windowsSeenDrawing.insert(quickWindow);
                ensureWindow();
            },
            Qt::QueuedConnection));
        quickWindow->update();
    }
    if (m_firstFrameConnections.isEmpty())
        ensureWindow();
    else
        m_firstFrameWait.start();
}

UpdateDialogs::~UpdateDialogs()
{
    delete m_window;
}

void UpdateDialogs::ensureWindow()
{
    m_firstFrameWait.stop();
    for (const QMetaObject::Connection &connection : std::as_const(m_firstFrameConnections))
        disconnect(connection);
    m_firstFrameConnections.clear();
    if (m_window || m_prompt->stage() == UpdatePrompt::Hidden)
        return;
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->setNetworkAccessManagerFactory(&m_offlineNetwork);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // Material 3 is the look of an application that gives a seed colour; every other application
    // gets its own Qt Quick Controls style, palette and font.
    const bool material = m_seedColor.isValid();
    QQmlComponent component(m_engine.get(),
        QUrl(material ? QStringLiteral("qrc:/Solvane/Updates/Dialogs/UpdateWindow.qml")
                      : QStringLiteral("qrc:/Solvane/Updates/Dialogs/UpdateControlsWindow.qml")));
    // Made whole before it shows, so that it appears over the application's window, not at the
    // window manager's whim and owned by Qt's hidden client leader.
    QObject *created = component.beginCreate(m_engine->rootContext());
    m_window = qobject_cast<QQuickWindow *>(created);
    if (!m_window) {
        qCWarning(lcUpdatesDialogs, "The update window could not be created: %s", qPrintable(component.errorString()));
        if (created)
            component.completeCreate();
        delete created;
        return;
    }
    // Shown again later (a scheduled check's offer, say): over the window active then. Once shown,
    // its frame is known, and kept on the screen too.
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            keepCentred();
        else if (!m_changingModality)
            m_placed = false;
    });
    // Some platforms know the frame only once the window is on the screen (Windows' under Wine).
    m_window->installEventFilter(this);
    connect(m_window, &QWindow::widthChanged, this, &UpdateDialogs::keepCentred);
    connect(m_window, &QWindow::heightChanged, this, &UpdateDialogs::keepCentred);
    QVariantMap initialProperties { { QStringLiteral("prompt"), QVariant::fromValue(m_prompt) } };
    if (material)
        initialProperties.insert(QStringLiteral("seedColor"), m_seedColor);
    component.setInitialProperties(m_window, initialProperties);
    if (!material && QCoreApplication::instance()->inherits("QApplication"))
        takeTheWidgetsPaletteAndFont(m_window);
    setModality();
    placeOverTheApplication();
    component.completeCreate();
}

// The dialog is modal to its window only while it asks something. A window's modality takes
// effect as it shows (and hiding undoes what its modality was then), so a shown dialog that
// starts or stops asking is hidden, changed and shown again, where it was.
void UpdateDialogs::setModality()
{
    if (!m_window)
        return;
    const Qt::WindowModality modality
        = UpdateDialogModel::asksSomething(m_prompt->stage()) ? Qt::WindowModal : Qt::NonModal;
    if (m_window->modality() == modality)
        return;
    if (!m_window->isVisible()) {
        m_window->setModality(modality);
        return;
    }
    const QScopedValueRollback changing(m_changingModality, true);
    m_window->setVisible(false);
    m_window->setModality(modality);
    m_window->setVisible(true);
}

QWindow *UpdateDialogs::applicationWindow() const
{
    const auto isTheApplications = [this](QWindow *window) {
        return window && window != m_window && window->isVisible() && window->type() != Qt::Popup
            && window->type() != Qt::ToolTip && window->type() != Qt::Desktop && !window->transientParent();
    };
    if (m_dialogParent && m_dialogParent->isVisible())
        return m_dialogParent;
    if (QWindow *focused = QGuiApplication::focusWindow(); isTheApplications(focused))
        return focused;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const auto found = std::find_if(windows.begin(), windows.end(), isTheApplications);
    return found == windows.end() ? nullptr : *found;
}

void UpdateDialogs::placeOverTheApplication()
{
    if (!m_window || m_placed)
        return;
    QWindow *application = applicationWindow();
    if (!application)
        return;
    m_window->setTransientParent(application);
    m_placed = true;
    centreOn(application);
}

// Centred on the application's window, then pushed inside the available area of that window's
// screen (a window in the screen's corner would otherwise leave part of its dialog off the
// screen); one larger than that area keeps its top left corner on it.
void UpdateDialogs::centreOn(const QWindow *application)
{
    const QMargins frame = m_window->frameMargins();
    const QSize size = m_window->size().grownBy(frame);
    const QPoint centred = application->geometry().center() - QPoint(size.width() / 2, size.height() / 2);
    const QRect available = application->screen()->availableGeometry();
    const auto inside = [](int position, int length, int start, int availableLength) {
        return std::max(start, std::min(position, start + availableLength - length));
    };
    m_centredAt = QPoint(inside(centred.x(), size.width(), available.x(), available.width()) + frame.left(),
        inside(centred.y(), size.height(), available.y(), available.height()) + frame.top());
    m_centredWithFrame = frame;
    m_window->setPosition(m_centredAt);
}

bool UpdateDialogs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Expose && m_window->frameMargins() != m_centredWithFrame)
        keepCentred();
    return QObject::eventFilter(watched, event);
}

// The window takes its size for each stage as it shows: centred again, unless the person has
// moved it meanwhile.
void UpdateDialogs::keepCentred()
{
    if (m_placed && m_window->transientParent() && !movedByThePerson())
        centreOn(m_window->transientParent());
}

// A platform may shift a window by its frame as it shows or resizes it (the offscreen one does,
// a window manager may); a person moves it further.
bool UpdateDialogs::movedByThePerson() const
{
    const QPoint moved = m_window->position() - m_centredAt;
    const QMargins frame = m_window->frameMargins();
    return std::abs(moved.x()) > std::max(frame.left(), frame.right())
        || std::abs(moved.y()) > std::max(frame.top(), frame.bottom());
}
