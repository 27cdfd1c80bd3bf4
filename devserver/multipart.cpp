/*
 * Turns a multipart/form-data body into a list of named parts, or throws the 400 from bad() at the
 * first structural fault, so a caller never sees a half-read form. The parser takes the boundary
 * from the content type, steps from one delimiter to the next and hands the bytes between them to
 * parsePart, which separates headers from data. The lookups on the finished form then scan its
 * parts in body order.
 */
#include "multipart.h"

#include "http_types.h"
#include "messages.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace velkari::devserver {

namespace {

constexpr int kMaxParts = 64;
constexpr int kMaxHeaderBytes = 8 * 1024;
// Counts bytes, and binds only parts without a file name; file parts are not limited here.
constexpr int kMaxTextField = 64 * 1024;

[[noreturn]] void bad()
{
    throw HttpError{400, msg::kBadMultipart};
}

// Splits "a; b=c; d=\"e;f\"" into its pieces, keeping quoted semicolons.
QList<QByteArray> splitParams(const QByteArray &value)
{
    // Quotes and backslashes stay in the pieces, because unquote needs them later. An escaped
    // quote does not end a quoted run. The list is never empty: an empty value gives one empty
    // piece.
    QList<QByteArray> out;
    QByteArray cur;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (quoted && c == '\\' && i + 1 < value.size()) {
            cur.append(c);
            cur.append(value.at(++i));
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            out.append(cur.trimmed());
            cur.clear();
            continue;
        }
        cur.append(c);
    }
    if (quoted)
        bad();
    out.append(cur.trimmed());
    return out;
}

QByteArray unquote(QByteArray v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) {
        QByteArray out;
        for (qsizetype i = 1; i + 1 < v.size(); ++i) {
            // Drops the backslash and keeps the character after it, unless that character is the
            // closing quote. So "a\"b" in quotes becomes a"b.
            if (v.at(i) == '\\' && i + 2 < v.size())
                ++i;
            out.append(v.at(i));
        }
        return out;
    }
    return v;
}

QString utf8Strict(const QByteArray &bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is assigned to a QString, so the error check has to come
    // after it. Stateless makes a sequence cut off at the end an error too.
    QString s = dec.decode(bytes);
    if (dec.hasError())
        bad();
    return s;
}

FormPart parsePart(QByteArrayView raw)
{
    const qsizetype headerEnd = raw.indexOf(QByteArrayView("\r\n\r\n"));
    if (headerEnd < 0 || headerEnd > kMaxHeaderBytes)
        bad();
    FormPart part;
    bool disposition = false;
    const QList<QByteArray> lines = raw.first(headerEnd).toByteArray().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            bad();
        const QByteArray key = line.first(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "content-type") {
            part.contentType = value;
        } else if (key == "content-disposition") {
            const auto params = splitParams(value);
            if (params.isEmpty() || params.first().toLower() != "form-data")
                bad();
            disposition = true;
            for (qsizetype i = 1; i < params.size(); ++i) {
                const qsizetype eq = params.at(i).indexOf('=');
                // A parameter without a name or an equals sign is skipped, not refused.
                if (eq <= 0)
                    continue;
                const QByteArray pk = params.at(i).first(eq).trimmed().toLower();
                const QByteArray pv = params.at(i).mid(eq + 1);
                if (pk == "name")
                    part.name = utf8Strict(unquote(pv));
                else if (pk == "filename" && !part.fileName)
                    part.fileName = utf8Strict(unquote(pv));
                else if (pk == "filename*") {
                    // RFC 5987: UTF-8''percent-encoded
                    const QByteArray v = unquote(pv);
                    // Only the form with an empty language tag is read. The extended name
                    // overwrites a plain one and a plain one never replaces a name already set, so
                    // filename* wins in either order.
                    const qsizetype q = v.indexOf("''");
                    if (q >= 0 && v.first(q).toLower() == "utf-8")
                        part.fileName = utf8Strict(QByteArray::fromPercentEncoding(v.mid(q + 2)));
                }
            }
        }
    }
    if (!disposition || part.name.isEmpty())
        bad();
    part.data = raw.sliced(headerEnd + 4).toByteArray();
    if (!part.fileName && part.data.size() > kMaxTextField)
        bad();
    return part;
}

} // namespace

std::optional<QString> FormData::text(const QString &name) const
{
    // Decoding waits until the field is asked for, so invalid UTF-8 in a text field raises the 400
    // here and not while parsing.
    for (const auto &p : parts) {
        if (!p.fileName && p.name == name)
            return utf8Strict(p.data);
    }
    return std::nullopt;
}

const FormPart *FormData::file(const QString &name) const
{
    // The pointer refers into parts and lasts only as long as this form and its unchanged list.
    for (const auto &p : parts) {
        if (p.fileName && p.name == name)
            return &p;
    }
    return nullptr;
}

FormData parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    const auto params = splitParams(contentType);
    if (params.isEmpty() || params.first().toLower() != "multipart/form-data")
        bad();
    QByteArray boundary;
    for (qsizetype i = 1; i < params.size(); ++i) {
        const qsizetype eq = params.at(i).indexOf('=');
        if (eq > 0 && params.at(i).first(eq).trimmed().toLower() == "boundary")
            boundary = unquote(params.at(i).mid(eq + 1));
    }
    if (boundary.isEmpty() || boundary.size() > 200)
        bad();

    const QByteArray dashed = "--" + boundary;
    const QByteArray delimiter = "\r\n" + dashed;
    // The first boundary may follow a preamble; normalise so every boundary is "\r\n--b".
    QByteArray text;
    qsizetype pos;
    if (body.startsWith(dashed)) {
        pos = dashed.size();
    } else {
        const qsizetype first = body.indexOf(delimiter);
        if (first < 0)
            bad();
        pos = first + delimiter.size();
    }
    FormData form;
    const QByteArrayView view(body);
    // At the top of each turn pos is just past a boundary. Each turn returns, throws or moves pos
    // forward, so the loop ends. Bytes after the closing "--" are ignored.
    while (true) {
        // After a boundary: "--" ends the body, "\r\n" starts a part.
        if (view.sliced(pos).startsWith(QByteArrayView("--")))
            return form;
        // Transport padding (spaces or tabs) may follow a boundary.
        while (pos < view.size() && (view.at(pos) == ' ' || view.at(pos) == '\t'))
            ++pos;
        if (!view.sliced(pos).startsWith(QByteArrayView("\r\n")))
            bad();
        pos += 2;
        // The slice stops before the delimiter's own line break, so that break is not part of the
        // data. With boundary b, pos is 3 after an opening "--b" and 5 after its line break; if
        // the next delimiter is found at 15, the part is 10 bytes and pos becomes 20.
        const qsizetype next = body.indexOf(delimiter, pos);
        if (next < 0)
            bad();
        if (form.parts.size() >= kMaxParts)
            bad();
        form.parts.append(parsePart(view.sliced(pos, next - pos)));
        pos = next + delimiter.size();
    }
}

} // namespace velkari::devserver
