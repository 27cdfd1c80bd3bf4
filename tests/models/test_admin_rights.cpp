// Who may ban, unban, delete or promote whom: every actor against every kind
// of target, as one table.
#include <QJsonObject>
#include <QTest>

#include "models/models.h"

using namespace velkari;

namespace {
// Goes through AppUser::fromJson, so the users in the table are read from JSON like the records in
// the other tests. A null email or role leaves the key out instead of writing an empty text, which
// is how user 8 comes to have no e-mail at all.
AppUser person(qint64 id, const char *email, const char *role = nullptr, bool banned = false)
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("velkariCode"), QStringLiteral("VK%1").arg(id)},
                  {QStringLiteral("name"), QStringLiteral("Kişi %1").arg(id)},
                  {QStringLiteral("isBanned"), banned}};
    if (email)
        o.insert(QStringLiteral("email"), QString::fromUtf8(email));
    if (role)
        o.insert(QStringLiteral("role"), QString::fromUtf8(role));
    return AppUser::fromJson(o);
}

// The cast of the table. Permanent users are named by the setting, whatever their role.
const AppUser permanent = person(1, "kalici@velkari.test");
const AppUser permanentByRole = person(2, " Ikinci@Velkari.TEST ", "SuperAdmin");
const AppUser superAdmin = person(3, "selin@velkari.test", "SuperAdmin");
const AppUser otherSuperAdmin = person(4, "deniz@velkari.test", "SuperAdmin");
const AppUser admin = person(5, "ahmet@velkari.test", "Admin");
const AppUser otherAdmin = person(6, "elif@velkari.test", "Admin");
const AppUser plain = person(7, "ayse@velkari.test");
// Differs from the plain user by the missing e-mail. It can be moderated like one but not
// promoted, so promotion needs an address on the target.
const AppUser withoutEmail = person(8, nullptr);
const AppUser banned = person(9, "mehmet@velkari.test", nullptr, true);
const AppUser lowerCaseRole = person(10, "kemal@velkari.test", "admin");
} // namespace

// One data-driven test: rights() runs once for each row added by rights_data(). The cast is built
// during static initialisation, before initTestCase() names the permanent addresses, so the rows
// hold only if permanence is decided when it is asked for and not when the user is read.
class AdminRightsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Settings::setCurrent changes state shared by the whole process, so it is done once
        // before the first row and undone in cleanupTestCase().
        Settings::setCurrent(Settings().withPermanentSuperAdminEmails(
            {QStringLiteral("kalici@velkari.test"), QStringLiteral("ikinci@velkari.test")}));
    }
    void cleanupTestCase() { Settings::setCurrent(Settings()); }

    void rights_data()
    {
        // The actor is optional because nobody may be signed in. QFETCH looks columns up by name
        // and checks the type, so a change here has to be repeated in rights().
        QTest::addColumn<std::optional<AppUser>>("actor");
        QTest::addColumn<AppUser>("target");
        QTest::addColumn<bool>("moderate");
        QTest::addColumn<bool>("promote");

        // The values are streamed in the order in which the columns were added; swapping the two
        // flags would still compile, as both are bool.
        const auto row = [](const char *tag, const std::optional<AppUser> &actor, const AppUser &target, bool moderate,
                            bool promote) { QTest::newRow(tag) << actor << target << moderate << promote; };
        // Oneself: never.
        row("permanent, itself", permanent, permanent, false, false);
        row("SuperAdmin, itself", superAdmin, superAdmin, false, false);
        row("Admin, itself", admin, admin, false, false);
        row("plain, itself", plain, plain, false, false);
        // A permanent target: never, not even for another permanent user.
        row("permanent on permanent", permanent, permanentByRole, false, false);
        row("SuperAdmin on permanent", superAdmin, permanent, false, false);
        row("Admin on permanent", admin, permanentByRole, false, false);
        // A permanent actor moderates everyone else, administrators included.
        row("permanent on SuperAdmin", permanent, superAdmin, true, false);
        row("permanent on Admin", permanent, admin, true, false);
        row("permanent on plain", permanent, plain, true, true);
        row("permanent on user without e-mail", permanent, withoutEmail, true, false);
        row("permanent on banned", permanent, banned, true, true);
        // The actor holds both grounds at once, the listed address and the role, and gets the same
        // answers as the permanent user without a role.
        row("permanent with a role on plain", permanentByRole, plain, true, true);
        // "SuperAdmin" by role: the same as permanent, on anyone not permanent.
        row("SuperAdmin on SuperAdmin", superAdmin, otherSuperAdmin, true, false);
        row("SuperAdmin on Admin", superAdmin, admin, true, false);
        row("SuperAdmin on plain", superAdmin, plain, true, true);
        row("SuperAdmin on user without e-mail", superAdmin, withoutEmail, true, false);
        row("SuperAdmin on banned", superAdmin, banned, true, true);
        // "Admin": plain users only, and never promotes.
        row("Admin on plain", admin, plain, true, false);
        row("Admin on user without e-mail", admin, withoutEmail, true, false);
        row("Admin on banned", admin, banned, true, false);
        row("Admin on Admin", admin, otherAdmin, false, false);
        row("Admin on SuperAdmin", admin, superAdmin, false, false);
        // Without administrator rights: nothing.
        row("plain on plain", plain, withoutEmail, false, false);
        row("plain on Admin", plain, admin, false, false);
        row("banned on plain", banned, plain, false, false);
        // An empty actor must give false for both questions rather than be dereferenced.
        row("no signed-in user", std::nullopt, plain, false, false);
        // Roles are compared exactly: "admin" is no administrator, so it is moderated like a plain user.
        row("lower-case role as actor", lowerCaseRole, plain, false, false);
        row("Admin on lower-case role", admin, lowerCaseRole, true, false);
        // The target has an e-mail and no recognised role, so it may be promoted just like the
        // plain user.
        row("SuperAdmin promotes lower-case role", superAdmin, lowerCaseRole, true, true);
    }
    void rights()
    {
        QFETCH(std::optional<AppUser>, actor);
        QFETCH(AppUser, target);
        QFETCH(bool, moderate);
        QFETCH(bool, promote);
        // QCOMPARE leaves the function when it fails, so for a row with a wrong first answer the
        // promotion result is not reported.
        QCOMPARE(canModerateUser(actor, target), moderate);
        QCOMPARE(canPromoteUser(actor, target), promote);
    }
};

QTEST_GUILESS_MAIN(AdminRightsTest)
#include "test_admin_rights.moc"
