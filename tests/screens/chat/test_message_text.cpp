// The link rule of message text as one table: which addresses become links,
// what each shows and what it opens; and that no message text is ever read
// as markup (the rich text, laid out by Qt's own HTML reader, gives back the
// message as typed).
#include "message_text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

using namespace velkari;

// Runs in pairs, as Qt Test arranges them: a slot ending in _data fills a table, and the slot with
// the same name minus that ending runs once per row. Columns are fetched by name, so names and
// types must agree within a pair. Links are checked first as the list findMessageLinks returns,
// then through messageRichText loaded into a QTextDocument. The other pairs cover typed markup,
// hosts that mix scripts, and the filter on URLs to open. The class has no fields, so rows and
// tests don't depend on each other.
class TestMessageText : public QObject {
    Q_OBJECT

private slots:
    void links_data()
    {
        QTest::addColumn<QString>("text");
        // Each link as "shown -> opens".
        QTest::addColumn<QStringList>("expected");

        // The query and fragment belong to the address, while the full stop that closes the
        // sentence does not.
        QTest::newRow("https") << "Bak: https://ornek.com/yol?a=1&b=2#son."
                               << QStringList{"https://ornek.com/yol?a=1&b=2#son -> https://ornek.com/yol?a=1&b=2#son"};
        // A closing bracket stays when its opening one lies inside the address: a_(b) keeps its
        // own pair, and the bracket that wraps the whole address is left out.
        QTest::newRow("http in brackets")
            << "(http://ornek.com/a_(b)) ve [http://x.org]"
            << QStringList{"http://ornek.com/a_(b) -> http://ornek.com/a_(b)", "http://x.org -> http://x.org"};
        // The shown form keeps the typed case; the target comes out in lower case because QUrl
        // normalises scheme and host.
        QTest::newRow("upper-case scheme")
            << "HTTPS://Ornek.com" << QStringList{"HTTPS://Ornek.com -> https://ornek.com"};
        QTest::newRow("mailto") << "yaz: mailto:ada@ornek.com!"
                                << QStringList{"mailto:ada@ornek.com -> mailto:ada@ornek.com"};
        QTest::newRow("javascript") << "javascript:alert(1)" << QStringList{};
        QTest::newRow("file") << "file:///etc/passwd" << QStringList{};
        QTest::newRow("data and ftp") << "data:text/html,<b>x</b> ftp://ornek.com" << QStringList{};
        QTest::newRow("inside a word") << "xhttps://ornek.com" << QStringList{};
        // Three near misses: nothing after the slashes, an empty host before a path, and a mail
        // address without an @ part.
        QTest::newRow("scheme alone, no host") << "https:// ve http:///yol ve mailto:ada" << QStringList{};
        QTest::newRow("mixed-script host in punycode")
            << QString::fromUtf8("https://\xd0\xb0pple.com/giris")
            << QStringList{"https://xn--pple-43d.com/giris -> https://xn--pple-43d.com/giris"};
        // Only the host is rewritten; the user name before it and the port and path after it stay
        // as typed.
        QTest::newRow("mixed-script host after user and before port")
            << QString::fromUtf8("https://ben@p\xce\xb1ypal.com:8443/x")
            << QStringList{"https://ben@xn--pypal-d9d.com:8443/x -> https://ben@xn--pypal-d9d.com:8443/x"};
        // The literal is split because c is a hex digit: written in one piece, the \xbc escape
        // would swallow it. The shown text keeps the ü, while the target is still punycode.
        QTest::newRow("one-script IDN stays readable")
            << QString::fromUtf8("https://b\xc3\xbc"
                                 "cher.de/kitap")
            << QStringList{QString::fromUtf8("https://b\xc3\xbc"
                                             "cher.de/kitap -> https://xn--bcher-kva.de/kitap")};
        // The three bytes are U+202E, which would make the rest of the line display reversed. The
        // link stops just before it, with the slash as its last character.
        QTest::newRow("ends at a direction override") << QString::fromUtf8("https://ornek.com/\xe2\x80\xaegpj.exe")
                                                      << QStringList{"https://ornek.com/ -> https://ornek.com/"};
        QTest::newRow("quote ends the address")
            << "https://ornek.com/\"onmouseover=\"x" << QStringList{"https://ornek.com/ -> https://ornek.com/"};
    }
    void links()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QStringList found;
        // FullyEncoded writes the host in punycode, so a readable international host still shows
        // here what it really opens.
        for (const MessageLink &link : findMessageLinks(text))
            found.append(link.shown + QStringLiteral(" -> ") + link.target.toString(QUrl::FullyEncoded));
        QCOMPARE(found, expected);
        // The rich text shows the message with each address as its shown form.
        QString shown = text;
        const QList<MessageLink> links = findMessageLinks(text);
        // Goes from the last link to the first because start counts from the original text. A
        // replacement can change the length (the Cyrillic host row grows from 23 to 30
        // characters), which would shift the start of any link after it.
        for (auto it = links.crbegin(); it != links.crend(); ++it)
            shown.replace(it->start, it->length, it->shown);
        QTextDocument document;
        document.setHtml(messageRichText(text, QColor(Qt::red)));
        QCOMPARE(document.toPlainText(), shown);
    }

    // Markup, entities and layout typed into a message read as typed.
    void neverMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("tags") << "<b>kalın</b> <img src=\"x\"> <a href=\"javascript:x\">tık</a>";
        QTest::newRow("entities") << "&lt; &amp; &#65; &nbsp;";
        // HTML folds runs of white space into one space, so the double space, the empty line and
        // the tab would be lost if they went in untreated. toPlainText gives non-breaking spaces
        // back as ordinary ones, so the comparison can't tell the two apart.
        QTest::newRow("spaces and lines") << "iki  boşluk\n\nve   satır\tsekme";
        QTest::newRow("style and script") << "<style>*{color:red}</style><script>x()</script>";
        QTest::newRow("link next to markup") << "<https://ornek.com>&amp;";
    }
    void neverMarkup()
    {
        QFETCH(QString, text);
        QTextDocument document;
        document.setHtml(messageRichText(text));
        QCOMPARE(document.toPlainText(), text);
        // Only the links this code made carry an anchor.
        int anchors = 0;
        // Counts text fragments with an anchor format, not links. The two agree as long as each
        // link is a single run in one format; styling part of a link differently would split it
        // and raise the count.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                anchors += it.fragment().charFormat().isAnchor() ? 1 : 0;
        QCOMPARE(anchors, int(findMessageLinks(text).size()));
    }

    void scripts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("mixed");
        QTest::newRow("latin") << "ornek.com" << false;
        QTest::newRow("latin with cyrillic") << QString::fromUtf8("\xd0\xb0pple.com") << true;
        // Each label uses one script by itself, yet the host counts as mixed, because the labels
        // are judged together.
        QTest::newRow("cyrillic across labels with a latin tld")
            << QString::fromUtf8("\xd0\xbf\xd1\x80\xd0\xb8.com") << true;
        QTest::newRow("cyrillic only") << QString::fromUtf8("\xd0\xbf\xd1\x80\xd0\xb8.\xd1\x80\xd1\x84") << false;
        // Han and Hiragana beside Latin is accepted, so mixed does not simply mean more than one
        // script.
        QTest::newRow("japanese with latin") << QString::fromUtf8("\xe4\xbe\x8b\xe3\x81\x88.jp") << false;
        // Split for the same reason as the ü above: b is a hex digit and would join the escape.
        QTest::newRow("greek with latin") << QString::fromUtf8("\xce\xb1"
                                                               "b.com")
                                          << true;
    }
    void scripts()
    {
        QFETCH(QString, host);
        QFETCH(bool, mixed);
        QCOMPARE(hostMixesScripts(host), mixed);
    }

    // Only what a message may open passes, whatever a view hands over.
    void openable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://ornek.com" << true;
        QTest::newRow("mailto") << "mailto:ada@ornek.com" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("http without host") << "http:///x" << false;
    }
    void openable()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        // StrictMode keeps QUrl from repairing the text first, so the check sees the address as
        // written.
        QCOMPARE(isOpenableLink(QUrl(url, QUrl::StrictMode)), openable);
    }
};

// QTextDocument works with fonts, which need a GUI application object, so the guiless main would
// not do here.
QTEST_MAIN(TestMessageText)
#include "test_message_text.moc"
