/*
 * Runs one command of the command-line client and turns its result into JSON and an exit status.
 * run() parses the words, sets up the API object and its session, and hands over to dispatch(),
 * which picks the coroutine for the command's family. That coroutine checks its options, awaits
 * the service and returns a CliOutcome for run() to print. Failures travel as exceptions up to
 * run(), which reports them on standard error. m_args and m_api are filled in by run(), so the
 * handlers depend on being reached through it.
 */
#include "cli_runner.h"

#include "api/http_client_factory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

namespace velkari::cli {

using namespace Qt::StringLiterals;

namespace {
// Compact JSON has no line breaks of its own, so a reader can take the output line by line. The
// flush hands the line to a waiting pipe at once.
void printJson(FILE *stream, const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
    std::fflush(stream);
}

// Returns the exit status it was given, so a catch block can report and finish in one expression.
// Without a status code the "status" field is still written, as null.
int fail(const QString &message, std::optional<int> status, int exitStatus)
{
    printJson(
        stderr,
        QJsonObject{{u"error"_s, message}, {u"status"_s, status ? QJsonValue(*status) : QJsonValue(QJsonValue::Null)}});
    return exitStatus;
}

// An absent message becomes null, while an empty one stays an empty string.
QJsonValue messageValue(const std::optional<QString> &message)
{
    return message ? QJsonValue(*message) : QJsonValue(QJsonValue::Null);
}

// For results that are a record and carry no message: the record goes to "data" and "message" is
// printed as null.
template <typename T> CliOutcome record(const T &value)
{
    return CliOutcome{std::nullopt, value.toJson()};
}

// The counterpart of record(): the service's message is kept and "data" is null.
CliOutcome messageOnly(const ApiResult<void> &result)
{
    return CliOutcome{result.message, QJsonValue(QJsonValue::Null)};
}

// No values give an empty array, not null, so a search without hits still prints a list.
template <typename T> QJsonArray records(const QList<T> &values)
{
    QJsonArray out;
    for (const T &value : values)
        out.append(value.toJson());
    return out;
}

// Treats an option given with an empty value like one that was not given.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}
} // namespace

// Only keeps the words. They are parsed in run(), where a UsageError can be caught and reported.
CliRunner::CliRunner(QStringList arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
{
}

// Nothing ties this text to the code: a new command or option has to be added here as well as in
// dispatch() and in the handler's allowOnly list.
QString CliRunner::usage()
{
    return QStringLiteral(
        "usage: velkari-cli --base-url URL --profile DIR COMMAND ...\n"
        "  security-code PURPOSE | login EMAIL [PASSWORD] [--code C] [--bot-token T] | logout | me | chats\n"
        "  register --name N --age A --gender G --email E --photo PATH [--nickname X] [--code C] [--bot-token T]\n"
        "  confirm-email TOKEN | resend-verification EMAIL [--code C] [--bot-token T]\n"
        "  forgot-password EMAIL [--code C] [--bot-token T] | reset-password TOKEN [--code C] [--bot-token T]\n"
        "  change-password | nickname N | photo PATH | ringtone PATH\n"
        "  thread direct CODE [--before ID] | thread group ID [--before ID]\n"
        "  read direct CODE MSGID | read group ID MSGID | delete-message ID\n"
        "  send (--to CODE | --group ID) [--text T] [--file PATH] | search Q\n"
        "  friend add|remove CODE | block CODE | unblock CODE | report CODE --reason R --evidence PATH\n"
        "  group create NAME [--photo PATH] | group invite ID CODE | group leave|delete ID\n"
        "  group remove-member ID USERID | room create GROUPID NAME | room delete GROUPID ROOMID\n"
        "  invite accept|decline ID\n"
        "  admin panel [Q] | admin ban ID [--reason R] | admin unban|delete ID | admin promote EMAIL\n"
        "  admin resolve ID [--note N] | download URL --out PATH\n"
        "  listen [--count N]: one JSON line per real-time record (and per connection change) until\n"
        "    interrupted or N records | invoke METHOD [ARG ...]: a hub method, each ARG one JSON value\n"
        "  call CODE | answer | room join GROUPID ROOMID, each [--seconds N] [--tone HZ] [--sink measure]\n"
        "    [--stats 1]: a voice call for N seconds (10); one JSON line per status change and one per\n"
        "    second with the received level per participant; --tone uses a test tone as the microphone;\n"
        "    --stats 1 adds, each second, a \"stats\" line per participant (packets received and lost,\n"
        "    jitter, jitter-buffer delay, concealed packets, the peer's loss of ours, RTT, the candidate\n"
        "    pair) and a \"played\" line (10-ms slots with audio, the longest silence); the line \"end\"\n"
        "    on standard input hangs up before the N seconds\n"
        "--verbose 1 also writes the client's debug log to standard error.\n"
        "Passwords not given as options (--password, --confirm-password, --current, --new) are read from\n"
        "standard input, one per line. Output: one JSON object on stdout; failures on stderr.\n");
}

QCoro::Task<int> CliRunner::run()
{
    // The runner can be destroyed while a request is awaited. This pointer lives in the coroutine
    // and turns null then, so it is checked after each await before a member is touched.
    QPointer<CliRunner> self(this);
    try {
        m_args = CliArgs::parse(m_arguments);
        const QString baseUrl = m_args.requiredOption(u"base-url"_s);
        const QString profile = m_args.requiredOption(u"profile"_s);
        // The debug log shares standard error with the JSON failure report.
        if (m_args.option(u"verbose"_s).value_or(QString()) != u"1"_s)
            QLoggingCategory::setFilterRules(u"velkari.debug=false\nvelkari.*=false"_s);
        const QUrl base(baseUrl);
        // isValid() alone lets too much through: "localhost" is a valid relative URL, and in
        // "localhost:8080" the part before the colon is read as the scheme, which leaves the host
        // empty.
        if (!base.isValid() || base.isRelative() || base.host().isEmpty())
            throw UsageError(u"--base-url must be an absolute URL"_s);
        // Also succeeds when the folder is already there, as on every later run with the same
        // profile.
        if (!QDir().mkpath(profile))
            throw UsageError(u"cannot create the profile folder "_s + profile);
        Settings::setCurrent(Settings::current().withBaseUri(base));
        // A run handles one command, so a session from an earlier run can only come from the
        // profile's session.ini. That makes --profile part of every call, and loadSession() has to
        // finish before the command is dispatched.
        m_api = std::make_unique<VelkariApi>(
            std::make_shared<SettingsKeyValueStore>(QDir(profile).filePath(u"session.ini"_s)),
            createVelkariHttpClient(), std::make_shared<KeychainKeySource>(), base);
        co_await m_api->loadSession();
        // With the runner gone its members are gone too: nothing is printed and only the status
        // tells the caller.
        if (!self)
            co_return ExitTransport;
        const CliOutcome outcome = co_await dispatch();
        if (!self)
            co_return ExitTransport;
        // listen sets quiet because its lines were printed while it ran; one more object would
        // look like another record.
        if (!outcome.quiet)
            printJson(stdout, QJsonObject{{u"message"_s, messageValue(outcome.message)}, {u"data"_s, outcome.data}});
        co_return ExitOk;
    } catch (const UsageError &e) {
        // Has to stand before the std::exception handler, since UsageError derives from
        // std::runtime_error and would otherwise end with the transport status.
        co_return fail(e.message(), std::nullopt, ExitUsage);
    } catch (const ApiException &e) {
        // The one failure that passes on a status code; the other handlers report null.
        co_return fail(e.message(), e.statusCode(), ExitApi);
    } catch (const TransportException &e) {
        co_return fail(e.message(), std::nullopt, ExitTransport);
    } catch (const ResponseFormatException &e) {
        co_return fail(e.message(), std::nullopt, ExitTransport);
    } catch (const std::exception &e) {
        // The last resort for standard exceptions of other kinds, such as a failed allocation.
        co_return fail(QString::fromUtf8(e.what()), std::nullopt, ExitTransport);
    }
}

// The option wins and uses up no input. With --password given and --confirm-password left out, the
// confirmation is therefore the first line of standard input, not the second.
QString CliRunner::secret(const char *option, const char *what)
{
    if (const auto given = m_args.option(QLatin1String(option)))
        return *given;
    // Static because QTextStream reads ahead: a new stream for each call would lose the lines that
    // the previous one had already buffered.
    static QTextStream in(stdin);
    // Only the end of the input is an error here. An empty line is returned as an empty value.
    if (in.atEnd())
        throw UsageError(QStringLiteral("%1 expected on standard input").arg(QLatin1String(what)));
    return in.readLine();
}

// Reads the whole file into memory. A file that cannot be opened is a usage error, so the command
// ends before its request is made.
UploadFile CliRunner::readUpload(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Only the last part of the path goes along as the file name: "/tmp/a.png" gives "a.png".
    return UploadFile{u"file"_s, QFileInfo(path).fileName(), file.readAll()};
}

QCoro::Task<CliOutcome> CliRunner::dispatch()
{
    const QString command = m_args.word(0, "command");
    // A name listed here also needs its branch in the family's handler. Several handlers end in a
    // command they do not test for, and an unhandled name would run that one.
    static const QStringList accountCommands{u"security-code"_s,
                                             u"register"_s,
                                             u"confirm-email"_s,
                                             u"resend-verification"_s,
                                             u"forgot-password"_s,
                                             u"reset-password"_s,
                                             u"login"_s,
                                             u"logout"_s,
                                             u"me"_s,
                                             u"change-password"_s,
                                             u"nickname"_s,
                                             u"photo"_s,
                                             u"ringtone"_s};
    static const QStringList conversationCommands{u"chats"_s, u"thread"_s, u"read"_s, u"send"_s, u"delete-message"_s};
    static const QStringList socialCommands{u"search"_s, u"friend"_s, u"block"_s, u"unblock"_s, u"report"_s};
    static const QStringList groupCommands{u"group"_s, u"room"_s, u"invite"_s};
    if (accountCommands.contains(command))
        co_return co_await account(command);
    if (conversationCommands.contains(command))
        co_return co_await conversation(command);
    if (socialCommands.contains(command))
        co_return co_await social(command);
    // Tested before groupCommands, which contains "room" too: "room join" is a voice call, while
    // "room create" and "room delete" go on to groups().
    if (command == u"call"_s || command == u"answer"_s
        || (command == u"room"_s && m_args.optionalWord(1) == std::optional<QString>(u"join"_s)))
        co_return co_await voice(command);
    if (groupCommands.contains(command))
        co_return co_await groups(command);
    if (command == u"admin"_s)
        co_return co_await admin();
    if (command == u"download"_s)
        co_return co_await download();
    if (command == u"listen"_s || command == u"invoke"_s)
        co_return co_await realtime(command);
    throw UsageError(u"unknown command "_s + command + u" (see --help)"_s);
}

// `command` refers to dispatch()'s local, which stays alive because dispatch() awaits this
// coroutine. After an await the branches use only locals, since the runner may be gone by then; a
// new branch should read its words and options first.
QCoro::Task<CliOutcome> CliRunner::account(const QString &command)
{
    const QStringList common{u"base-url"_s, u"profile"_s, u"verbose"_s};
    // Only the commands that pass the code and the bot token on accept these two options;
    // elsewhere allowOnly refuses them.
    const QStringList guarded = common + QStringList{u"code"_s, u"bot-token"_s};
    // The two differ when left out: the code becomes an empty string, the bot token stays unset.
    const QString code = m_args.option(u"code"_s).value_or(QString());
    const std::optional<QString> botToken = nonEmpty(m_args.option(u"bot-token"_s));
    if (command == u"security-code"_s) {
        m_args.allowOnly(common);
        const ApiResult<SecurityChallenge> r = co_await m_api->securityCode(m_args.word(1, "purpose"));
        // The result may come without a challenge; its message is still printed, with "data" as
        // null.
        co_return CliOutcome{r.message, r.data ? QJsonValue(r.data->toJson()) : QJsonValue(QJsonValue::Null)};
    }
    if (command == u"login"_s) {
        m_args.allowOnly(guarded + QStringList{u"password"_s});
        const QString email = m_args.word(1, "e-mail");
        const std::optional<QString> given = m_args.optionalWord(2);
        // The password is taken from the second word, then from --password, then from standard
        // input. secret() is not called when the word is there, so no input is read in that case.
        const QString password = given ? *given : secret("password", "password");
        const ApiResult<AppUser> r = co_await m_api->login(email, password, code, botToken);
        co_return CliOutcome{r.message, r.data ? QJsonValue(r.data->toJson()) : QJsonValue(QJsonValue::Null)};
    }
    if (command == u"register"_s) {
        m_args.allowOnly(guarded
                         + QStringList{u"name"_s, u"age"_s, u"gender"_s, u"email"_s, u"photo"_s, u"nickname"_s,
                                       u"password"_s, u"confirm-password"_s});
        const QString name = m_args.requiredOption(u"name"_s);
        const QString age = m_args.requiredOption(u"age"_s);
        const QString gender = m_args.requiredOption(u"gender"_s);
        const QString email = m_args.requiredOption(u"email"_s);
        // Read before the passwords, so a wrong path fails before any line of standard input is
        // consumed.
        const UploadFile photo = readUpload(m_args.requiredOption(u"photo"_s));
        const QString password = secret("password", "password");
        const QString confirm = secret("confirm-password", "password confirmation");
        const ApiResult<QString> r = co_await m_api->registerAccount(
            name, nonEmpty(m_args.option(u"nickname"_s)), age, gender, email, password, confirm, code, botToken, photo);
        // "data" is an object even without a code; "velkariCode" is null then.
        co_return CliOutcome{r.message, QJsonObject{{u"velkariCode"_s, r.data ? QJsonValue(*r.data) : QJsonValue()}}};
    }
    if (command == u"confirm-email"_s) {
        m_args.allowOnly(common);
        auto result = co_await m_api->confirmEmail(m_args.word(1, "token"));
        co_return messageOnly(std::move(result));
    }
    if (command == u"resend-verification"_s) {
        m_args.allowOnly(guarded);
        auto result = co_await m_api->resendVerification(m_args.word(1, "e-mail"), code, botToken);
        co_return messageOnly(std::move(result));
    }
    if (command == u"forgot-password"_s) {
        m_args.allowOnly(guarded);
        auto result = co_await m_api->forgotPassword(m_args.word(1, "e-mail"), code, botToken);
        co_return messageOnly(std::move(result));
    }
    if (command == u"reset-password"_s) {
        m_args.allowOnly(guarded + QStringList{u"password"_s, u"confirm-password"_s});
        const QString token = m_args.word(1, "token");
        // When neither option is given, the first input line is the new password and the second
        // its confirmation.
        const QString password = secret("password", "new password");
        const QString confirm = secret("confirm-password", "password confirmation");
        auto result = co_await m_api->resetPassword(token, password, confirm, code, botToken);
        co_return messageOnly(std::move(result));
    }
    if (command == u"change-password"_s) {
        // The confirmation option is called --confirm here, not --confirm-password as in register
        // and reset-password.
        m_args.allowOnly(common + QStringList{u"current"_s, u"new"_s, u"confirm"_s});
        // The order of these three calls is the order of the input lines: current password, new
        // password, confirmation. Scripts that pipe them in depend on it.
        const QString current = secret("current", "current password");
        const QString fresh = secret("new", "new password");
        const QString confirm = secret("confirm", "password confirmation");
        auto result = co_await m_api->changePassword(current, fresh, confirm);
        co_return messageOnly(std::move(result));
    }
    // The commands from here on have no options of their own, so one check serves them all. A
    // command with its own options has to be handled above this line.
    m_args.allowOnly(common);
    if (command == u"logout"_s) {
        co_await m_api->logout();
        // Nothing to report, but the outcome is not quiet: run() still prints an object, so a
        // caller sees that the command ended.
        co_return CliOutcome{};
    }
    if (command == u"me"_s) {
        auto result = co_await m_api->me();
        co_return record(std::move(result));
    }
    if (command == u"nickname"_s) {
        auto result = co_await m_api->updateNickname(m_args.word(1, "nickname"));
        co_return record(std::move(result));
    }
    if (command == u"photo"_s) {
        auto result = co_await m_api->updateProfilePhoto(readUpload(m_args.word(1, "photo path")));
        co_return messageOnly(std::move(result));
    }
    // No test for "ringtone": it is the only name left that dispatch() sends here.
    auto result = co_await m_api->updateRingtone(readUpload(m_args.word(1, "ringtone path")));
    co_return messageOnly(std::move(result));
}

QCoro::Task<CliOutcome> CliRunner::conversation(const QString &command)
{
    const QStringList common{u"base-url"_s, u"profile"_s, u"verbose"_s};
    if (command == u"chats"_s) {
        m_args.allowOnly(common);
        auto result = co_await m_api->chats();
        co_return record(std::move(result));
    }
    if (command == u"thread"_s) {
        m_args.allowOnly(common + QStringList{u"before"_s});
        const QString kind = m_args.word(1, "thread kind (direct or group)");
        const std::optional<qint64> before = m_args.integerOption(u"before"_s);
        // A direct thread is named by the other user's code, which stays text. A group is named by
        // its id, which has to be a whole number.
        if (kind == u"direct"_s) {
            auto result = co_await m_api->directThread(m_args.word(2, "user code"), before);
            co_return record(std::move(result));
        }
        if (kind == u"group"_s) {
            auto result = co_await m_api->groupThread(m_args.integer(2, "group id"), before);
            co_return record(std::move(result));
        }
        throw UsageError(u"thread kind must be direct or group"_s);
    }
    if (command == u"read"_s) {
        m_args.allowOnly(common);
        const QString kind = m_args.word(1, "thread kind (direct or group)");
        if (kind == u"direct"_s) {
            // The words are read while the arguments are built, so a missing or malformed one
            // throws before the request starts.
            auto result = co_await m_api->markDirectRead(m_args.word(2, "user code"), m_args.integer(3, "message id"));
            co_return messageOnly(std::move(result));
        }
        if (kind == u"group"_s) {
            auto result = co_await m_api->markGroupRead(m_args.integer(2, "group id"), m_args.integer(3, "message id"));
            co_return messageOnly(std::move(result));
        }
        throw UsageError(u"thread kind must be direct or group"_s);
    }
    if (command == u"send"_s) {
        m_args.allowOnly(common + QStringList{u"to"_s, u"group"_s, u"text"_s, u"file"_s});
        const std::optional<QString> to = m_args.option(u"to"_s);
        const std::optional<qint64> group = m_args.integerOption(u"group"_s);
        // Equal means both or neither: "--to X --group 5" compares true with true, and leaving out
        // both compares false with false. Either way the target would be unclear.
        if (to.has_value() == group.has_value())
            throw UsageError(u"send needs exactly one of --to CODE and --group ID"_s);
        // Stays unset without --file, and the text is empty without --text. Neither is required
        // here, so a message with only one of them goes through.
        std::optional<UploadFile> file;
        if (const auto path = m_args.option(u"file"_s))
            file = readUpload(*path);
        const ChatMessage sent
            = co_await m_api->sendMessage(file, m_args.option(u"text"_s).value_or(QString()), group, to);
        co_return record(sent);
    }
    // Only delete-message is left at this point, which has no options of its own.
    m_args.allowOnly(common);
    auto result = co_await m_api->deleteMessage(m_args.integer(1, "message id"));
    co_return messageOnly(std::move(result));
}

QCoro::Task<CliOutcome> CliRunner::social(const QString &command)
{
    const QStringList common{u"base-url"_s, u"profile"_s, u"verbose"_s};
    // Handled ahead of the shared option check below, which would refuse --reason and --evidence.
    if (command == u"report"_s) {
        m_args.allowOnly(common + QStringList{u"reason"_s, u"evidence"_s});
        const QString code = m_args.word(1, "user code");
        const QString reason = m_args.requiredOption(u"reason"_s);
        // Read last, so a missing code or reason is reported before the file is opened.
        const UploadFile evidence = readUpload(m_args.requiredOption(u"evidence"_s));
        auto result = co_await m_api->reportUser(code, evidence, reason);
        co_return messageOnly(std::move(result));
    }
    m_args.allowOnly(common);
    if (command == u"search"_s) {
        const QList<AppUser> users = co_await m_api->searchUsers(m_args.word(1, "search text"));
        // "data" is a bare array here, where the other commands of this family give an object or
        // null.
        co_return CliOutcome{std::nullopt, records(users)};
    }
    if (command == u"block"_s) {
        auto result = co_await m_api->block(m_args.word(1, "user code"));
        co_return messageOnly(std::move(result));
    }
    if (command == u"unblock"_s) {
        auto result = co_await m_api->unblock(m_args.word(1, "user code"));
        co_return messageOnly(std::move(result));
    }
    // What is left is "friend", whose second word chooses the action and moves the user code to
    // the third.
    const QString action = m_args.word(1, "friend action (add or remove)");
    if (action == u"add"_s) {
        auto result = co_await m_api->addFriend(m_args.word(2, "user code"));
        co_return record(std::move(result));
    }
    if (action == u"remove"_s) {
        auto result = co_await m_api->removeFriend(m_args.word(2, "user code"));
        co_return messageOnly(std::move(result));
    }
    throw UsageError(u"friend action must be add or remove"_s);
}

QCoro::Task<CliOutcome> CliRunner::groups(const QString &command)
{
    const QStringList common{u"base-url"_s, u"profile"_s, u"verbose"_s};
    // Each of the three commands has its action as the second word, so it is read once for all of
    // them.
    const QString action = m_args.word(1, "action");
    // The only command here with an option of its own, therefore placed before the shared check.
    if (command == u"group"_s && action == u"create"_s) {
        m_args.allowOnly(common + QStringList{u"photo"_s});
        // A group can be created without a photo; the request then gets an unset value, not an
        // empty file.
        std::optional<UploadFile> photo;
        if (const auto path = m_args.option(u"photo"_s))
            photo = readUpload(*path);
        auto result = co_await m_api->createGroup(m_args.word(2, "group name"), photo);
        co_return record(std::move(result));
    }
    m_args.allowOnly(common);
    if (command == u"group"_s) {
        // Asked for before the action is looked at, so the id is needed even when the action turns
        // out to be unknown.
        const qint64 id = m_args.integer(2, "group id");
        if (action == u"invite"_s) {
            auto result = co_await m_api->inviteToGroup(id, m_args.word(3, "user code"));
            co_return messageOnly(std::move(result));
        }
        if (action == u"leave"_s) {
            auto result = co_await m_api->leaveGroup(id);
            co_return messageOnly(std::move(result));
        }
        if (action == u"delete"_s) {
            auto result = co_await m_api->deleteGroup(id);
            co_return messageOnly(std::move(result));
        }
        if (action == u"remove-member"_s) {
            // Takes the numeric user id, unlike invite, which takes the user's code.
            auto result = co_await m_api->removeMember(id, m_args.integer(3, "user id"));
            co_return messageOnly(std::move(result));
        }
        throw UsageError(u"unknown group action "_s + action);
    }
    // "room join" does not arrive here, because dispatch() has already sent it to voice().
    if (command == u"room"_s) {
        const qint64 groupId = m_args.integer(2, "group id");
        if (action == u"create"_s) {
            auto result = co_await m_api->createVoiceRoom(groupId, m_args.word(3, "room name"));
            co_return messageOnly(std::move(result));
        }
        if (action == u"delete"_s) {
            auto result = co_await m_api->deleteVoiceRoom(groupId, m_args.integer(3, "room id"));
            co_return messageOnly(std::move(result));
        }
        throw UsageError(u"room action must be create or delete"_s);
    }
    // Only "invite" remains. Its number is the id of the invitation, not of the group.
    const qint64 invitationId = m_args.integer(2, "invitation id");
    if (action == u"accept"_s) {
        auto result = co_await m_api->acceptInvite(invitationId);
        co_return messageOnly(std::move(result));
    }
    if (action == u"decline"_s) {
        auto result = co_await m_api->declineInvite(invitationId);
        co_return messageOnly(std::move(result));
    }
    throw UsageError(u"invite action must be accept or decline"_s);
}

QCoro::Task<CliOutcome> CliRunner::admin()
{
    const QStringList common{u"base-url"_s, u"profile"_s, u"verbose"_s};
    const QString action = m_args.word(1, "admin action");
    if (action == u"panel"_s) {
        m_args.allowOnly(common);
        // The search text is optional; without it the panel is requested with an empty string.
        auto result = co_await m_api->adminPanel(m_args.optionalWord(2).value_or(QString()));
        co_return record(std::move(result));
    }
    // ban and resolve each have an option, so they check their own lists before the shared check
    // further down. A new action with options belongs up here as well.
    if (action == u"ban"_s) {
        m_args.allowOnly(common + QStringList{u"reason"_s});
        auto result
            = co_await m_api->banUser(m_args.integer(2, "user id"), m_args.option(u"reason"_s).value_or(QString()));
        co_return messageOnly(std::move(result));
    }
    if (action == u"resolve"_s) {
        m_args.allowOnly(common + QStringList{u"note"_s});
        auto result = co_await m_api->resolveReport(m_args.integer(2, "report id"),
                                                    m_args.option(u"note"_s).value_or(QString()));
        co_return messageOnly(std::move(result));
    }
    // Without this check a misplaced option, such as --reason with unban, would be silently
    // ignored.
    m_args.allowOnly(common);
    if (action == u"unban"_s) {
        auto result = co_await m_api->unbanUser(m_args.integer(2, "user id"));
        co_return messageOnly(std::move(result));
    }
    if (action == u"delete"_s) {
        auto result = co_await m_api->deleteUser(m_args.integer(2, "user id"));
        co_return messageOnly(std::move(result));
    }
    if (action == u"promote"_s) {
        // Names the account by e-mail address, while the other actions on a user take the numeric
        // id.
        auto result = co_await m_api->promote(m_args.word(2, "e-mail"));
        co_return messageOnly(std::move(result));
    }
    throw UsageError(u"unknown admin action "_s + action);
}

QCoro::Task<CliOutcome> CliRunner::download()
{
    // One list for the single command: the common options and --out, which is required below.
    m_args.allowOnly({u"base-url"_s, u"profile"_s, u"verbose"_s, u"out"_s});
    const QString url = m_args.word(1, "URL");
    const QString out = m_args.requiredOption(u"out"_s);
    // The whole body is in memory before the output is opened, so a failed request leaves an
    // existing file as it was.
    const QByteArray bytes = co_await m_api->bytes(url);
    // Written whole or not at all.
    QSaveFile file(out);
    // The first step that fails stops the chain. QSaveFile writes to a temporary file that
    // replaces the target in commit(); a short write skips the commit, and the temporary is then
    // dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw UsageError(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    // The size is that of the downloaded bytes, which the check above has compared with what was
    // written.
    co_return CliOutcome{std::nullopt, QJsonObject{{u"path"_s, out}, {u"bytes"_s, bytes.size()}}};
}

} // namespace velkari::cli
