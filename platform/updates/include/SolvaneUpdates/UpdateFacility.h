#pragma once

#include <memory>
#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <SolvaneUpdates/solvaneupdates_export.h>
#include <SolvaneUpdates/UpdateError.h>
#include <SolvaneUpdates/UpdatePrompt.h>

class QSettings;
class QWindow;

/*!
 * \brief Solvane Updates: software updates for Qt 6 desktop applications.
 */
namespace Solvane {

/*!
 * \brief The software-update facility: reads the application's signed appcast feed, offers new
 * versions, and downloads, verifies and installs them.
 *
 * Make one, with the application's options, once the application object exists and before the
 * application shows its windows:
 * \code
 * Solvane::UpdateFacility::Options options;
 * options.publicKey = "BASE64 Ed25519 public key";
 * Solvane::UpdateFacility updates(options);
 * if (!updates.setFeedAddress(QUrl("https://example.org/dist/appcast.xml"))
 *     || !updates.checkNow(Solvane::UpdateFacility::CheckMode::Background) || !updates.setCheckInterval(3600))
 *     qWarning() << updates.errorString();
 * \endcode
 *
 * Every call returns at once and none waits for the network: a check runs on from the event
 * loop. Nothing is thrown: a call that refuses what it is given returns \c false and changes
 * nothing; error() gives a code to branch on, errorString() says why, and errorOccurred() tells
 * both. The facility reports failed checks and installs the same way.
 *
 * What happens is reported through eventOccurred() as an Event, and through updateEvent() by the
 * event's name (eventName()):
 * - \c checking-for-update: a check has started; isChecking() is \c true;
 * - \c update-available: the feed offers a newer version this installation may have; the prompt
 *   shows it (or, with automatic updates, it is being made ready);
 * - \c update-not-available: it does not (or the person skipped the version it offers); a check
 *   in the foreground has set the prompt's message;
 * - \c error: the check or install failed; error() says how and errorString() why, and the
 *   prompt's message where the prompt shows it;
 * - \c delta-update or \c full-update: how the new version was downloaded (a delta against the
 *   running version, or the whole release), told just before \c update-downloaded;
 * - \c update-downloaded: the new version is here, verified and unpacked; made ready for the
 *   quit, it is stagedVersion();
 * - \c before-quit-for-update: the facility is about to quit the application for the new version.
 *
 * Each event comes after the state it describes is set, so a slot connected to it reads the new
 * state. The state is also a set of properties, each with its own notify signal, so that a QML
 * view or a widget binds to it: \c checking, \c stagedVersion, \c error, \c errorString,
 * \c feedAddress and \c checkInterval. A notify signal comes as its value changes, before the
 * event that tells why.
 *
 * The facility keeps its state (skipped version, schedule, the newest feed accepted, automatic
 * updates) in the application's QSettings, under the group "updates".
 *
 * Use it from the thread of the application object: a call from another thread is refused
 * (it returns \c false and logs why). It may be deleted at any time, also from a slot connected to one of its own
 * signals or its prompt's, or while the application quits; it then abandons what is under way,
 * reads and writes its settings no more, and goes once control has returned to the event loop.
 */
class SOLVANE_UPDATES_EXPORT UpdateFacility : public QObject
{
    Q_OBJECT

    /*! A check is under way. \see isChecking() */
    Q_PROPERTY(bool checking READ isChecking NOTIFY checkingChanged)
    /*! The version made ready to replace this one when the application quits, or empty. \see stagedVersion() */
    Q_PROPERTY(QString stagedVersion READ stagedVersion NOTIFY stagedVersionChanged)
    /*! How the last refused call, check or install failed. \see error() */
    Q_PROPERTY(Solvane::UpdateFacility::Error error READ error NOTIFY errorChanged)
    /*! Why the last refused call, check or install failed. \see errorString() */
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    /*! The feed's address, as last accepted by setFeedAddress(). */
    Q_PROPERTY(QUrl feedAddress READ feedAddress NOTIFY feedAddressChanged)
    /*! Seconds between scheduled checks, as last accepted by setCheckInterval(); 0: none. */
    Q_PROPERTY(qint64 checkInterval READ checkInterval NOTIFY checkIntervalChanged)

public:
    /*! What the facility reports; eventName() gives each one's name. */
    enum class Event {
        CheckingForUpdate, /*!< \c checking-for-update */
        UpdateAvailable, /*!< \c update-available */
        UpdateNotAvailable, /*!< \c update-not-available */
        Error, /*!< \c error */
        DeltaUpdate, /*!< \c delta-update */
        FullUpdate, /*!< \c full-update */
        UpdateDownloaded, /*!< \c update-downloaded */
        BeforeQuitForUpdate, /*!< \c before-quit-for-update */
    };
    Q_ENUM(Event)

    /*! How checkNow() checks. */
    enum class CheckMode {
        Foreground, /*!< The prompt shows the check and its outcome: for a person's "Check for Updates". */
        Background, /*!< The prompt shows only an offer: for a check at start, say. */
    };
    Q_ENUM(CheckMode)

    /*!
     * How the last refused call, check or install failed, for a caller to branch on;
     * errorString() says why, for a person. New codes may come in later releases: treat one not
     * named here as the failure it is (not NoError).
     */
    enum class Error {
        NoError, /*!< Nothing failed yet. */
        CallRefusedError, /*!< A call was refused: what it was given, no feed set, or the options the facility was
                             made with. */
        NetworkError, /*!< The feed (or the publisher's key list beside it) could not be fetched within the
                         facility's limits: no connection, TLS, a status other than 200, a stall. Try again later. */
        FeedInvalidError, /*!< The feed was fetched but is no appcast the facility reads. */
        SignatureError, /*!< The feed, or the publisher's next key list, is not signed as the keys this build trusts
                           require. */
        StaleFeedError, /*!< The feed is not valid at this computer's time (expired, or signed ahead of its clock),
                           is older than one accepted before, or no longer offers the release about to be
                           installed. Check the clock, or check again. */
        DownloadError, /*!< The release could not be downloaded. Nothing was changed. */
        InstallError, /*!< The release downloaded but could not be verified, unpacked or put in place. Nothing was
                         changed. */
    };
    Q_ENUM(Error)

    // Exported of its own: a DLL exports no member of a nested class through its enclosing one.
    /*! What the application tells the facility about itself. */
    struct SOLVANE_UPDATES_EXPORT Options
    {
        /*! Shown in the dialogs; empty: QCoreApplication::applicationName(). */
        QString applicationName;
        /*! The running version, compared with the feed's; empty: QCoreApplication::applicationVersion(). */
        QString runningVersion;
        /*!
         * The base64 Ed25519 public key that the feed and every release must be signed with
         * (solvane-release keygen makes the pair). Empty: updates are announced, never installed,
         * and the feed is read unsigned, so whoever serves it decides what is announced (the
         * facility warns of this once, in the log).
         */
        QByteArray publicKey;
        /*! The update channels followed besides the default one (items without a channel). */
        QStringList channels;
        /*!
         * The application's own folder, which an update replaces as a whole; empty: the folder of
         * the running executable (QCoreApplication::applicationDirPath()).
         */
        QString installFolder;
        /*!
         * After installing an update now ("Install Update", or a kept update when the facility
         * is made): start the new version, then quit this one. Off: neither; the application's
         * folder then holds the new version while the old one runs, so quit soon after
         * \c before-quit-for-update (the next start runs the new version).
         */
        bool relaunch = true;
        /*! Show the built-in dialogs; off: the application shows prompt() itself. */
        bool showDialogs = true;
        /*!
         * The seed colour of a Material 3 colour scheme for the built-in dialogs; invalid: the
         * dialogs take the application's own look (its Qt Quick Controls style, and a Qt
         * Widgets application's palette and font).
         */
        QColor seedColor;
        /*!
         * Quit the application through its event loop on SIGTERM, SIGINT and SIGHUP, so that an
         * update staged for the quit is installed when the session ends. Process-wide, for the
         * life of the process; a signal that already has a handler or is ignored (under nohup,
         * say) is left as it is.
         */
        bool quitOnTerminationSignals = true;
        /*! Where the facility keeps its state; null: a default-constructed QSettings. Must outlive the facility. */
        QSettings *settings = nullptr;
        /*! Where the last accepted feed is kept for conditional checks; empty: the cache folder. */
        QString cacheFolder;

        /*!
         * The window the built-in dialogs belong to (transient for it, centred on it); null: the
         * application's focused window when a dialog shows, else its first shown one.
         */
        void setDialogParent(QWindow *window);
        /*! \see setDialogParent() */
        QWindow *dialogParent() const;

        /*!
         * The publisher's key list that this build trusts, in place of publicKey: the document
         * <tt>solvane-release key-list</tt> made (keys/N.json), signed by its root keys. Its root keys
         * are what the build pins; at every check the installation asks for the publisher's next
         * list (keys/N+1.json beside the feed) and follows each, signed by a threshold of the root
         * keys before it and of its own. The feed must then be signed by the list's
         * release keys and carry a timestamp by its timestamp keys; a release, by one of its
         * release keys. Set this or publicKey, not both.
         */
        void setKeyList(const QByteArray &document);
        /*! \see setKeyList() */
        QByteArray keyList() const;

    private:
        // Options added after release 2.0 live here, behind functions, so that Options keeps
        // the size and layout that binaries built against 2.0 know.
        struct Later;
        std::shared_ptr<const Later> m_later;
    };

    /*! The shortest interval between scheduled checks, in seconds. */
    static constexpr qint64 shortestCheckInterval = 3600;
    /*! The longest interval between scheduled checks, in seconds (366 days). */
    static constexpr qint64 longestCheckInterval = 366 * 24 * 3600LL;

    /*!
     * Makes the facility with \a options. A release that an earlier run made ready to install on
     * quit, but that ended before it could (it was killed, or lost its display), is installed
     * here once it checks out as it did when it was verified; with Options::relaunch the process
     * then becomes the new version at once. So make the facility before any window shows.
     * When Options::publicKey is set but is no usable Ed25519 public key, or there is no
     * application object, or this is not its thread, the facility refuses every call, with
     * errorString() saying why.
     */
    explicit UpdateFacility(const Options &options, QObject *parent = nullptr);
    ~UpdateFacility() override;

    /*!
     * Sets the appcast feed's address. Refuses (returns \c false) a malformed address, one with
     * user information, and any scheme but https (plain http only to this machine).
     */
    [[nodiscard]] bool setFeedAddress(const QUrl &address);
    /*!
     * Starts a check and returns at once. In the foreground (CheckMode::Foreground) the check
     * shows itself and its outcome in the prompt; in the background the prompt shows only an
     * offer. A check asked for while one runs joins it; one in the foreground makes it show
     * itself. Refuses (returns \c false) when no feed is set.
     */
    [[nodiscard]] bool checkNow(CheckMode mode);
    /*!
     * Starts a check in the background (\a background \c true) or the foreground.
     * \deprecated Use checkNow(CheckMode), which says which at the call. Kept for binaries built
     * against release 2.0; release 3 removes it.
     */
    [[deprecated("use checkNow(Solvane::UpdateFacility::CheckMode)")]] [[nodiscard]] bool checkNow(bool background);
    /*!
     * Checks in the background every \a seconds from now on, also across restarts: 0 turns
     * scheduled checks off; otherwise from shortestCheckInterval to longestCheckInterval.
     * Refuses (returns \c false) anything else.
     */
    [[nodiscard]] bool setCheckInterval(qint64 seconds);
    /*!
     * Why the last refused call was refused, or why the last check or install failed (as the
     * \c error event tells it); empty when nothing failed yet.
     */
    QString errorString() const;
    /*!
     * How the last refused call, check or install failed, as errorString() says why;
     * Error::NoError while nothing failed.
     */
    Error error() const;
    /*! The feed's address, as last accepted by setFeedAddress(); empty while none is. */
    QUrl feedAddress() const;
    /*! Seconds between scheduled checks, as last accepted by setCheckInterval(); 0: none (as at the start). */
    qint64 checkInterval() const;
    /*! The name of \a event, as updateEvent() gives it. */
    static QString eventName(Event event);

    /*! The prompt model, which the built-in dialogs (or the application's own) show. */
    UpdatePrompt *prompt() const;
    /*! A check is under way: from the call (or the schedule) that starts it to just before the event of its outcome,
     * or its cancel. */
    bool isChecking() const;
    /*!
     * The version made ready to replace this one when the application quits ("Install on Quit",
     * or an automatic update), or empty.
     */
    QString stagedVersion() const;

signals:
    /*! Something happened: \a event. */
    void eventOccurred(Solvane::UpdateFacility::Event event);
    /*! Something happened, named \a name; the names are listed above. */
    void updateEvent(const QString &name);
    /*!
     * A call was refused, or a check or install failed: \a error says how and \a message why (as
     * error() and errorString() then do).
     */
    void errorOccurred(Solvane::UpdateFacility::Error error, const QString &message);
    /*!
     * A call was refused, or a check or install failed, for the reason \a message; emitted just
     * after errorOccurred().
     * \deprecated Connect to errorOccurred(), which also gives the code. (As in Qt's own classes,
     * this signal shares its name with error(): a connection to it names it with
     * <tt>qOverload<const QString &>(&Solvane::UpdateFacility::error)</tt>.) Release 3 removes it.
     */
    void error(const QString &message);
    /*! isChecking() changed. */
    void checkingChanged();
    /*! stagedVersion() changed. */
    void stagedVersionChanged();
    /*! error() changed. */
    void errorChanged();
    /*! errorString() changed. */
    void errorStringChanged();
    /*! feedAddress() changed. */
    void feedAddressChanged();
    /*! checkInterval() changed. */
    void checkIntervalChanged();

private:
    template <typename Call> bool take(const char *name, Call call);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Solvane
