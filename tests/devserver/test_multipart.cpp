// The multipart reader faces untrusted bodies: well-formed forms in their usual
// variants parse; every broken shape is a 400, never a crash or a partial form.
#include "http_types.h"
#include "multipart.h"

#include <QTest>

using namespace velkari::devserver;

// Feeds hand-written request bodies to parseMultipart and checks both outcomes: a FormData whose
// text and file parts hold the expected values, or an HttpError with status 400. The two
// table-driven tests each take their rows from the slot with the same name plus _data, which Qt
// Test calls first, and then run once per row. The last test covers a fault that shows up only
// when a field is read as text, after parsing has succeeded. No server or socket is involved and
// the tests share no state.
class TestMultipart : public QObject {
    Q_OBJECT
private slots:
    void parsesValidForms_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("fileData");
        // The values contain what a careless parser would split on: a semicolon in the text and
        // inside the quoted file name, and "\r\n--x" in the file data, which starts like a
        // delimiter but is not "--b1". The file part must therefore come out as exactly 7 bytes:
        // 01 02, CR LF, "--x".
        const QByteArray body = "--b1\r\nContent-Disposition: form-data; name=\"Content\"\r\n\r\nMerhaba; dünya\r\n"
                                "--b1\r\nContent-Disposition: form-data; name=\"Attachment\"; filename=\"a;b.png\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n\x01\x02\r\n--x\r\n--b1--\r\n";
        QTest::newRow("quoted boundary") << QByteArray("multipart/form-data; boundary=\"b1\"") << body
                                         << QStringLiteral("Merhaba; dünya") << QStringLiteral("a;b.png")
                                         << QByteArray("\x01\x02\r\n--x");
        // Bytes ahead of the first delimiter are skipped and must not become a part.
        QTest::newRow("plain boundary, preamble")
            << QByteArray("multipart/form-data; boundary=b1") << QByteArray("preamble\r\n") + body
            << QStringLiteral("Merhaba; dünya") << QStringLiteral("a;b.png") << QByteArray("\x01\x02\r\n--x");
        // Covers the looser spellings together: mixed-case media type, lower-case header name,
        // unquoted name, and a percent-encoded file name where %C3%B6 decodes to "ö". The file is
        // empty, and the body ends right after the closing "--" with no final line break.
        QTest::newRow("filename*")
            << QByteArray("Multipart/Form-Data; boundary=b1")
            << QByteArray(
                   "--b1\r\nContent-Disposition: form-data; name=\"Content\"\r\n\r\nx\r\n"
                   "--b1\r\ncontent-disposition: form-data; name=Attachment; filename*=UTF-8''%C3%B6z.txt\r\n\r\n"
                   "\r\n--b1--")
            << QStringLiteral("x") << QStringLiteral("öz.txt") << QByteArray();
    }
    void parsesValidForms()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, fileData);
        const FormData form = parseMultipart(contentType, body);
        QCOMPARE(form.text(QStringLiteral("Content")).value_or(QString()), text);
        const FormPart *file = form.file(QStringLiteral("Attachment"));
        // QVERIFY leaves the function on failure, so a missing file part is reported here and the
        // pointer is not dereferenced below.
        QVERIFY(file);
        QCOMPARE(file->fileName.value_or(QString()), fileName);
        QCOMPARE(file->data, fileData);
        // A part with a file name is reachable through file() only, not as a text field.
        QVERIFY(!form.text(QStringLiteral("Attachment")));
    }

    void rejectsBrokenForms_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // Valid for boundary "b", so the rows that reuse it can fail only because of their content
        // type.
        const QByteArray ok = "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n--b--";
        QTest::newRow("not multipart") << QByteArray("application/json") << ok;
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << ok;
        QTest::newRow("empty body") << QByteArray("multipart/form-data; boundary=b") << QByteArray();
        QTest::newRow("other boundary") << QByteArray("multipart/form-data; boundary=zz") << ok;
        QTest::newRow("no closing boundary")
            << QByteArray("multipart/form-data; boundary=b")
            << QByteArray("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv");
        // One line break follows the header and then the delimiter, so the blank line that ends
        // the headers is absent.
        QTest::newRow("no header end") << QByteArray("multipart/form-data; boundary=b")
                                       << QByteArray("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n--b--");
        QTest::newRow("no disposition") << QByteArray("multipart/form-data; boundary=b")
                                        << QByteArray("--b\r\nContent-Type: text/plain\r\n\r\nv\r\n--b--");
        QTest::newRow("no name") << QByteArray("multipart/form-data; boundary=b")
                                 << QByteArray("--b\r\nContent-Disposition: form-data\r\n\r\nv\r\n--b--");
        QTest::newRow("header without colon")
            << QByteArray("multipart/form-data; boundary=b") << QByteArray("--b\r\nnonsense\r\n\r\nv\r\n--b--");
        QTest::newRow("unterminated quote")
            << QByteArray("multipart/form-data; boundary=b")
            << QByteArray("--b\r\nContent-Disposition: form-data; name=\"a\r\n\r\nv\r\n--b--");
        QTest::newRow("garbage after boundary")
            << QByteArray("multipart/form-data; boundary=b")
            << QByteArray("--bXYZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n--b--");
        // The byte 0xFF cannot occur in UTF-8, so the name has no valid decoding.
        QTest::newRow("invalid utf-8 name")
            << QByteArray("multipart/form-data; boundary=b")
            << QByteArray("--b\r\nContent-Disposition: form-data; name=\"\xff\"\r\n\r\nv\r\n--b--");
        // Each of the 100 parts is well formed and the body is closed properly, so the refusal
        // cannot come from the syntax of a single part.
        QByteArray many;
        for (int i = 0; i < 100; ++i)
            many += "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n";
        QTest::newRow("too many parts") << QByteArray("multipart/form-data; boundary=b") << many + "--b--";
        QTest::newRow("huge header") << QByteArray("multipart/form-data; boundary=b")
                                     << "--b\r\nX: " + QByteArray(20000, 'x') + "\r\n\r\nv\r\n--b--";
    }
    void rejectsBrokenForms()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        // Only HttpError is caught; an exception of another type escapes and fails the test, as
        // does a normal return through QFAIL.
        try {
            parseMultipart(contentType, body);
            QFAIL("a broken form was accepted");
        } catch (const HttpError &e) {
            QCOMPARE(e.status, 400);
            QVERIFY(!e.message.isEmpty());
        }
    }

    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte (80 to BF). Parsing stays
    // outside the throwing check because it has to succeed: part data may be binary, so decoding
    // waits until text() is called.
    void rejectsInvalidUtf8TextValue()
    {
        const FormData form
            = parseMultipart("multipart/form-data; boundary=b",
                             "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n\xc3\x28\r\n--b--");
        QVERIFY_THROWS_EXCEPTION(HttpError, form.text(QStringLiteral("a")));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include must follow because
// Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestMultipart)
#include "test_multipart.moc"
