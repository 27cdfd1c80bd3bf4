// Qt Quick Tests of the chat views in a real window (xcb under Xvfb): the
// message list's scroll rule and the bubble layout over hand-made models, the
// direct and group pages and their composer against the in-process
// development server, with screenshots into <build>/screenshots.
#include "chat_fixture.h"
#include "chat_message_model.h"
#include "picture_loader.h"
#include "qml_setup.h"
#include "window_keys.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

using namespace velkari;
using velkari::test::run;

// Builds message models for the element tests.
class MessageFactory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The factory is the parent, so the QML engine won't garbage-collect the model when a test
    // drops its last reference; it lives as long as the factory does.
    Q_INVOKABLE velkari::ChatMessageModel *newModel() { return new ChatMessageModel(this); }

    // Messages firstId … firstId+count-1, oldest first; every third one from `ownId`.
    Q_INVOKABLE void replaceAll(velkari::ChatMessageModel *model, int firstId, int count, int ownId)
    {
        model->replaceAll(make(firstId, count, ownId));
    }
    Q_INVOKABLE void append(velkari::ChatMessageModel *model, int id, int senderId, const QString &text)
    {
        model->upsert(one(id, senderId, text));
    }
    Q_INVOKABLE void prepend(velkari::ChatMessageModel *model, int firstId, int count, int ownId)
    {
        // The batch goes in front of row 0 in ascending id order, so the caller picks ids below
        // those already there: a model starting at 31 stays sorted after prepending 20 messages
        // from id 11, which fill 11 to 30.
        model->insertAt(0, make(firstId, count, ownId));
    }
    Q_INVOKABLE void remove(velkari::ChatMessageModel *model, int id) { model->removeKey(id); }
    Q_INVOKABLE void appendFull(velkari::ChatMessageModel *model, const QVariantMap &fields)
    {
        // The map's keys are the JSON names that one() uses, such as id, content, senderId, sentAt
        // and sender; this is the way to give a message fields the other helpers don't set.
        model->upsert(ChatMessage::fromJson(QJsonObject::fromVariantMap(fields)));
    }
    Q_INVOKABLE void setSeparator(velkari::ChatMessageModel *model, int id) { model->setUnreadSeparatorId(id); }
    // A message sent at `localTime` ("2026-03-01T09:00"), in the machine's time zone.
    Q_INVOKABLE void appendAt(velkari::ChatMessageModel *model, int id, int senderId, const QString &text,
                              const QString &localTime)
    {
        // Starts from the standard message and replaces just its sentAt, so sender and text match
        // what append() would give.
        QJsonObject json = one(id, senderId, text).toJson();
        // An ISO string without an offset parses as local time. On a machine at UTC+3,
        // "2026-03-01T09:00" is therefore written as 06:00 UTC, and turning it back to local time
        // gives 09:00 in whatever zone the tests run.
        const QDateTime at = QDateTime::fromString(localTime, Qt::ISODate);
        json.insert(QStringLiteral("sentAt"), at.toUTC().toString(Qt::ISODateWithMs));
        model->upsert(ChatMessage::fromJson(json));
    }
    Q_INVOKABLE void setToday(velkari::ChatMessageModel *model, const QString &day)
    {
        model->setToday(QDate::fromString(day, Qt::ISODate));
    }
    Q_INVOKABLE void setSenderLines(velkari::ChatMessageModel *model, bool on) { model->setSenderLines(on); }

private:
    // Goes through fromJson so that a hand-made message is parsed like any other JSON message. The
    // minute is id % 60: id 5 is sent at 09:05, id 59 at 09:59, but id 60 at 09:00 again, so times
    // rise with the ids only inside a run that doesn't cross a multiple of 60.
    static ChatMessage one(int id, int senderId, const QString &text)
    {
        return ChatMessage::fromJson(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("content"), text},
            {QStringLiteral("senderId"), senderId},
            {QStringLiteral("sentAt"), QStringLiteral("2026-03-01T09:%1:00Z").arg(id % 60, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("sender"),
             QJsonObject{{QStringLiteral("id"), senderId},
                         {QStringLiteral("name"), QStringLiteral("Kişi %1").arg(senderId)}}}});
    }
    static QList<ChatMessage> make(int firstId, int count, int ownId)
    {
        QList<ChatMessage> out;
        for (int i = 0; i < count; ++i) {
            const int id = firstId + i;
            // The sender depends on the id and not on the position in the batch, so the pattern
            // carries on across a prepend. With firstId 1, count 4 and ownId 5 the senders are 7,
            // 7, 5, 7. An ownId of 7 would make all messages come from one person.
            out.append(one(id, id % 3 == 0 ? ownId : 7, QStringLiteral("Mesaj %1").arg(id)));
        }
        return out;
    }
};

// Bora writes to Ada; unread() is Ada's count for Bora in her controller's
// dashboard after one more refresh (what a page opened now reads).
class BoraDriver : public QObject {
    Q_OBJECT
public:
    // The fixture is borrowed from Setup, which frees it in cleanupTestCase(), while this object
    // belongs to the QML engine. Don't call the driver after that point, and don't touch the
    // fixture from a destructor here.
    BoraDriver(test::ChatFixture *fixture, QObject *parent)
        : QObject(parent)
        , m_fixture(fixture)
    {
    }
    Q_INVOKABLE void says(const QStringList &texts)
    {
        // boraSays() returns the sent message, so one send has finished before the next begins and
        // the texts keep their list order.
        for (const QString &text : texts)
            m_fixture->boraSays(text);
    }
    Q_INVOKABLE qint64 unread()
    {
        run(m_fixture->controller->refreshDashboard(true));
        const ChatDashboard dashboard = m_fixture->controller->dashboard();
        for (const AppUser &contact : dashboard.contacts())
            if (contact.velkariCode() == m_fixture->bora.code)
                return contact.unread();
        // Tells a missing contact apart from one with nothing unread, whereas the fixture's
        // unreadFromBora() gives 0 for both.
        return -1;
    }

private:
    test::ChatFixture *m_fixture;
};

// What the composer's tests do outside QML: the clipboard, drags from another
// application (real drag events sent to the window), local files to drop, and
// uploads slowed down at the proxy.
class ComposerHelper : public QObject {
    Q_OBJECT
public:
    ComposerHelper(test::ChatFixture &fixture, QObject *parent)
        : QObject(parent)
        , m_fixture(fixture)
    {
        // m_dir is already constructed here, so its path exists. The folder sits beside the files
        // so that fileUrl() can also name a directory to drop.
        QDir(m_dir.path()).mkdir(QStringLiteral("klasor"));
        write(QStringLiteral("rapor.pdf"), QByteArray("%PDF-1.4 rapor"));
        write(QStringLiteral("sunum.pdf"), QByteArray("%PDF-1.4 sunum"));
        // 9 * 1024 * 1024 is 9,437,184 bytes, large enough for an upload to stay under way for a
        // while once slowUploads() is on.
        write(QStringLiteral("buyuk-arsiv.zip"), QByteArray(9 * 1024 * 1024, 'z'));
        // Forwards the clipboard's own signal, so QML bindings on clipboardText update whichever
        // program or item changed it.
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ComposerHelper::clipboardChanged);
    }

    Q_INVOKABLE QUrl fileUrl(const QString &name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }
    // The size of a picture file written at `url`, as "WxH"; "" when it is no picture.
    Q_INVOKABLE QString pictureSize(const QUrl &url) const
    {
        // The image is decoded from the file, so a missing file gives a null image and the same ""
        // as one that isn't a picture.
        const QImage image(url.toLocalFile());
        return image.isNull() ? QString() : QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
    }

    Q_INVOKABLE void putImageOnClipboard(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 140, 220));
        QGuiApplication::clipboard()->setImage(image);
    }
    Q_INVOKABLE void putTextOnClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }
    Q_PROPERTY(QString clipboardText READ clipboardText NOTIFY clipboardChanged)
    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }

    // A drag of `urls` enters `window` and moves to (x, y); true when it is accepted there.
    Q_INVOKABLE bool dragOver(QObject *window, const QList<QUrl> &urls, int x, int y)
    {
        // The events hold only a plain pointer to this data, and drop() needs it again after this
        // call returns, so it lives in a member. A new drag frees the previous one's data.
        m_dragged = std::make_unique<QMimeData>();
        m_dragged->setUrls(urls);
        const QPoint at(x, y);
        QDragEnterEvent enter(at, Qt::CopyAction, m_dragged.get(), Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers synchronously, which lets the events live on the stack and lets the
        // accepted flag be read straight after the move. The enter has to come first, since it
        // starts the drag for the window.
        QCoreApplication::sendEvent(qobject_cast<QWindow *>(window), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, m_dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(qobject_cast<QWindow *>(window), &move);
        return move.isAccepted();
    }
    Q_INVOKABLE void drop(QObject *window, int x, int y)
    {
        // Needs an earlier dragOver(), because m_dragged is empty until then; the drop carries the
        // same URLs as that drag.
        QDropEvent drop(QPointF(x, y), Qt::CopyAction, m_dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(qobject_cast<QWindow *>(window), &drop);
    }
    Q_INVOKABLE void dragLeave(QObject *window)
    {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(qobject_cast<QWindow *>(window), &leave);
    }

    // Message uploads go through the proxy at `bytesPerTick` every 20 ms until released.
    Q_INVOKABLE void slowUploads(int bytesPerTick)
    {
        // The rate sets how long a test has to look at a running upload: at 65,536 bytes per tick
        // the 9 MiB archive takes 144 ticks, or about 2.9 seconds.
        m_fixture.proxy->slowMatching(QStringLiteral("POST /api/mobile/messages"), bytesPerTick);
    }
    Q_INVOKABLE void releaseUploads() { m_fixture.proxy->release(); }

signals:
    void clipboardChanged();

private:
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        // A short write counts as a failure too, and qFatal ends the whole run, so no test works
        // with a truncated file.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a test file");
    }

    test::ChatFixture &m_fixture;
    // Deletes the folder and its files when the helper is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<QMimeData> m_dragged;
};

// Stands in for the system's browser and mail program: what a view opened.
class LinkRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList opened READ opened NOTIFY openedChanged)
public:
    explicit LinkRecorder(QObject *parent)
        : QObject(parent)
    {
        // QDesktopServices calls the handler by its name, so open() must remain a slot taking one
        // QUrl. A scheme missing from this list would go to the real system; keep it equal to the
        // destructor's list.
        for (const char *scheme : {"http", "https", "mailto", "javascript", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~LinkRecorder() override
    {
        for (const char *scheme : {"http", "https", "mailto", "javascript", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened() const { return m_opened; }
    Q_INVOKABLE void clear()
    {
        m_opened.clear();
        emit openedChanged();
    }
public slots:
    void open(const QUrl &url)
    {
        // Tests compare against the encoded form, in which a space, for example, reads %20.
        m_opened.append(url.toString(QUrl::FullyEncoded));
        emit openedChanged();
    }
signals:
    void openedChanged();

private:
    QStringList m_opened;
};

// Qt Quick Test finds these slots by name, so renaming one means it silently stops being called.
// The first prepares server data and context properties before the QML tests load, the other takes
// the fixture down.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        velkari::setUpQmlEngine(*engine);
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        m_fixture = std::make_unique<test::ChatFixture>();
        test::ChatFixture &f = *m_fixture;
        // The shared loader outlives the fixture, so it has to let go of this pointer in
        // cleanupTestCase().
        PictureLoader::shared().setApi(f.api.get());
        // Must run before the context properties are set, because groupValue() copies the groups'
        // fields and would otherwise copy two default groups.
        seed(f);
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("screenshotDir"), QStringLiteral(VELKARI_SCREENSHOT_DIR));
        context->setContextProperty(QStringLiteral("messageFactory"), new MessageFactory(engine));
        context->setContextProperty(QStringLiteral("boraDriver"), new BoraDriver(m_fixture.get(), engine));
        context->setContextProperty(QStringLiteral("windowKeys"), new test::WindowKeys(engine));
        context->setContextProperty(QStringLiteral("composerHelper"), new ComposerHelper(f, engine));
        context->setContextProperty(QStringLiteral("linkRecorder"), new LinkRecorder(engine));
        context->setContextProperty(QStringLiteral("chatController"), f.controller.get());
        context->setContextProperty(QStringLiteral("bora"), test::ChatFixture::partnerOf(f.bora));
        context->setContextProperty(QStringLiteral("adaId"), f.ada.id);
        context->setContextProperty(QStringLiteral("ownGroup"), groupValue(m_own));
        context->setContextProperty(QStringLiteral("theirGroup"), groupValue(m_theirs));
    }
    void cleanupTestCase()
    {
        // Detach the loader first: the reset below destroys the API it points to, and the
        // fixture's destructor may also wait up to ten seconds for the hub to stop.
        PictureLoader::shared().setApi(nullptr);
        m_fixture.reset();
    }

private:
    // Carries ownerId besides the id and name, so QML can compare it with adaId.
    static QVariantMap groupValue(const ChatGroup &group)
    {
        return {{QStringLiteral("id"), group.id()},
                {QStringLiteral("name"), group.name()},
                {QStringLiteral("ownerId"), group.ownerId()}};
    }

    void seed(test::ChatFixture &f)
    {
        f.boraSays(QStringLiteral("Selam Ada! Dünkü toplantının notlarını ve fotoğrafları gönderiyorum."));
        f.boraSays(QStringLiteral("Sahil"),
                   UploadFile{QStringLiteral("file"), QStringLiteral("sahil.png"),
                              test::pngBytes(640, 420, QColor(40, 120, 200))});
        f.boraSays(
            QString(),
            UploadFile{QStringLiteral("file"), QStringLiteral("toplanti-notlari.pdf"), QByteArray("%PDF-1.4 notlar")});
        // The last two arguments choose the destination: a group id or a recipient's code, with
        // exactly one of them set in these calls.
        run(f.api->sendMessage(std::nullopt, QStringLiteral("Teşekkürler, hemen bakıyorum."), std::nullopt,
                               f.bora.code));
        // This picture is portrait while Bora's is landscape, so the direct chat holds both
        // shapes, one on each side.
        run(f.api->sendMessage(UploadFile{QStringLiteral("file"), QStringLiteral("kroki.png"),
                                          test::pngBytes(300, 500, QColor(90, 160, 90))},
                               QStringLiteral("Buluşma yeri burası"), std::nullopt, f.bora.code));

        m_own = run(f.api->createGroup(QStringLiteral("Proje ekibi")));
        run(f.api->inviteToGroup(m_own.id(), f.bora.code));
        m_theirs = run(f.boraApi->createGroup(QStringLiteral("Bora'nın kitap kulübü")));
        run(f.boraApi->inviteToGroup(m_theirs.id(), f.ada.code));
        // Invitations are read from the invitee's own dashboard, after the invite has been sent.
        // The loop runs over this local copy, so accepting one doesn't disturb the iteration.
        const ChatDashboard boraDashboard = run(f.boraApi->chats());
        for (const GroupInvitation &invitation : boraDashboard.invitations())
            run(f.boraApi->acceptInvite(invitation.id()));
        const ChatDashboard adaDashboard = run(f.api->chats());
        for (const GroupInvitation &invitation : adaDashboard.invitations())
            run(f.api->acceptInvite(invitation.id()));
        run(f.api->createVoiceRoom(m_own.id(), QStringLiteral("Toplantı odası")));
        // Group messages come after the invitations are accepted, since Bora writes here as a
        // member. Only Ada's group gets messages and a voice room; Bora's group is left without
        // either.
        run(f.api->sendMessage(std::nullopt, QStringLiteral("Yarın 10:00'da toplanıyoruz."), m_own.id(), std::nullopt));
        run(f.boraApi->sendMessage(std::nullopt, QStringLiteral("Tamam, geliyorum."), m_own.id(), std::nullopt));
        run(f.boraApi->sendMessage(UploadFile{QStringLiteral("file"), QStringLiteral("plan.png"),
                                              test::pngBytes(800, 450, QColor(200, 80, 60))},
                                   QStringLiteral("Plan taslağı"), m_own.id(), std::nullopt));
    }

    // Created only once the engine is available, because Setup itself is constructed earlier by
    // the test main.
    std::unique_ptr<test::ChatFixture> m_fixture;
    ChatGroup m_own;
    ChatGroup m_theirs;
};

// Expands to main(), which creates a Setup and runs the QML tests. The moc include after it is
// needed because the Q_OBJECT classes are declared in a .cpp file.
QUICK_TEST_MAIN_WITH_SETUP(velkari_chat_views, Setup)
#include "main.moc"
