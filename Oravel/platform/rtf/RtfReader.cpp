#include "platform/rtf/RtfReader.h"

#include <QHash>

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace oravel {

namespace {

// Destinations whose text is never shown.
const QHash<QByteArray, bool> &skippedDestinations()
{
    static const QHash<QByteArray, bool> names = [] {
        QHash<QByteArray, bool> set;
        for (const char *name : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl",
                                 "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
                                 "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore",
                                 "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator", "mmathPr",
                                 "pgdsctbl", "filetbl", "revtbl", "bkmkstart", "bkmkend", "xe", "tc", "private",
                                 "nonshppict", "shpinst", "userprops", "wgrffmtfilter", "template", "expandedcolortbl"})
            set.insert(QByteArray(name), true);
        return set;
    }();
    return names;
}

// Control words that stand for one character or a break.
const QHash<QByteArray, QString> &textWords()
{
    static const QHash<QByteArray, QString> words = {
        {"par", QStringLiteral("\n")},         {"sect", QStringLiteral("\n")},     {"page", QStringLiteral("\n")},
        {"line", QStringLiteral("\n")},        {"tab", QStringLiteral("\t")},      {"emdash", QStringLiteral("—")},
        {"endash", QStringLiteral("–")},       {"bullet", QStringLiteral("•")},    {"lquote", QStringLiteral("‘")},
        {"rquote", QStringLiteral("’")},       {"ldblquote", QStringLiteral("“")}, {"rdblquote", QStringLiteral("”")},
        {"emspace", QStringLiteral("\u2003")}, {"enspace", QStringLiteral("\u2002")},
        {"qmspace", QStringLiteral("\u2005")}, {"zwj", QStringLiteral("\u200D")},  {"zwnj", QStringLiteral("\u200C")},
    };
    return words;
}

// Decodes runs of 8-bit text through the document's code page.
class CodePage {
public:
    ~CodePage()
    {
        if (converter != iconv_t(-1))
            iconv_close(converter);
    }
    void select(int number)
    {
        if (converter != iconv_t(-1))
            iconv_close(converter);
        converter = iconv_open("UTF-16LE", ("CP" + std::to_string(number)).c_str());
    }
    QString decode(const QByteArray &bytes)
    {
        if (converter == iconv_t(-1))
            return QString::fromLatin1(bytes);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        QString out;
        QByteArray buffer(bytes.size() * 4 + 8, Qt::Uninitialized);
        char *in = const_cast<char *>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        while (inLeft > 0) {
            char *to = buffer.data();
            size_t toLeft = size_t(buffer.size());
            const size_t result = iconv(converter, &in, &inLeft, &to, &toLeft);
            out += QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()),
                                      qsizetype((buffer.size() - qsizetype(toLeft)) / 2));
            if (result == size_t(-1) && errno != E2BIG) {
                // A byte the code page does not map: keep it as Latin-1 and go on.
                out += QChar(char16_t(uchar(*in)));
                ++in;
                --inLeft;
            }
        }
        return out;
    }

private:
    iconv_t converter = iconv_t(-1);
};

struct Group {
    bool skip = false;
    int unicodeSkip = 1; // \ucN
};

class Parser {
public:
    explicit Parser(const QByteArray &data) : data(data) { codePage.select(1252); }

    std::optional<QString> run()
    {
        while (pos < data.size()) {
            const char c = data[pos++];
            if (c == '{') {
                if (!openGroup())
                    return std::nullopt;
            } else if (c == '}') {
                closeGroup();
            } else if (c == '\\') {
                controlSequence();
            } else if (c != '\r' && c != '\n') {
                literal(c);
            }
        }
        flushBytes();
        return out;
    }

private:
    bool openGroup()
    {
        if (groups.size() >= size_t(RtfReader::maximumGroupDepth))
            return false;
        groups.push_back(groups.empty() ? Group {} : groups.back());
        charsToSkip = 0;
        return true;
    }

    void closeGroup()
    {
        flushBytes();
        if (groups.size() > 1)
            groups.pop_back();
        charsToSkip = 0;
    }

    bool skipping() const { return !groups.empty() && groups.back().skip; }

    // A character after \uN that stands in for readers without Unicode.
    bool consumedAsFallback()
    {
        if (charsToSkip == 0)
            return false;
        --charsToSkip;
        return true;
    }

    void literal(char c)
    {
        if (consumedAsFallback() || skipping())
            return;
        pendingBytes.append(c);
    }

    void emit(const QString &text)
    {
        if (skipping())
            return;
        flushBytes();
        out += text;
    }

    void flushBytes()
    {
        if (pendingBytes.isEmpty())
            return;
        out += codePage.decode(pendingBytes);
        pendingBytes.clear();
    }

    void controlSequence()
    {
        if (pos >= data.size())
            return;
        const char c = data[pos];
        if (!std::isalpha(uchar(c))) {
            ++pos;
            controlSymbol(c);
            return;
        }
        const qsizetype start = pos;
        while (pos < data.size() && std::isalpha(uchar(data[pos])) && pos - start < 32)
            ++pos;
        const QByteArray word = data.mid(start, pos - start);
        std::optional<long long> parameter;
        if (pos < data.size() && (data[pos] == '-' || std::isdigit(uchar(data[pos])))) {
            const qsizetype numberStart = pos++;
            while (pos < data.size() && std::isdigit(uchar(data[pos])) && pos - numberStart < 11)
                ++pos;
            parameter = data.mid(numberStart, pos - numberStart).toLongLong();
        }
        if (pos < data.size() && data[pos] == ' ')
            ++pos;
        controlWord(word, parameter);
    }

    void controlSymbol(char c)
    {
        if (c == '\'') {
            const bool ok = pos + 2 <= data.size();
            const char byte = ok ? char(data.mid(pos, 2).toInt(nullptr, 16)) : 0;
            pos = std::min(pos + 2, data.size());
            if (ok)
                literal(byte);
            return;
        }
        if (c == '*') {
            destinationMark = true;
            return;
        }
        if (consumedAsFallback())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (!skipping())
                pendingBytes.append(c);
            break;
        case '~':
            emit(QStringLiteral("\u00A0"));
            break;
        case '_':
            emit(QStringLiteral("\u2011"));
            break;
        case '\n':
        case '\r':
            emit(QStringLiteral("\n"));
            break;
        default:
            break; // \- optional hyphen, \| and \: carry no text
        }
    }

    void controlWord(const QByteArray &word, std::optional<long long> parameter)
    {
        const bool ignorable = std::exchange(destinationMark, false);
        if (word == "bin") {
            // Binary data counts as one character and is never text.
            const long long length = std::max(0LL, parameter.value_or(0));
            pos = qsizetype(std::min<long long>(data.size(), pos + length));
            consumedAsFallback();
            return;
        }
        if (consumedAsFallback())
            return;
        if (ignorable || skippedDestinations().contains(word)) {
            if (!groups.empty())
                groups.back().skip = true;
            return;
        }
        if (word == "u" && parameter) {
            long long value = *parameter;
            if (value < 0)
                value += 65536;
            if (value >= 0 && value <= 0xFFFF)
                emit(QString(QChar(char16_t(value))));
            charsToSkip = groups.empty() ? 1 : groups.back().unicodeSkip;
            return;
        }
        if (word == "uc" && parameter && !groups.empty()) {
            groups.back().unicodeSkip = int(std::clamp(*parameter, 0LL, 16LL));
            return;
        }
        if (word == "ansicpg" && parameter) {
            flushBytes();
            codePage.select(int(*parameter));
            return;
        }
        if (word == "row") {
            if (!skipping()) {
                flushBytes();
                if (out.endsWith(u'\t'))
                    out.chop(1);
                out += u'\n';
            }
            return;
        }
        if (word == "cell" || word == "nestcell") {
            emit(QStringLiteral("\t"));
            return;
        }
        if (const auto text = textWords().constFind(word); text != textWords().constEnd())
            emit(*text);
    }

    const QByteArray &data;
    qsizetype pos = 0;
    std::vector<Group> groups;
    bool destinationMark = false;
    int charsToSkip = 0;
    QByteArray pendingBytes;
    CodePage codePage;
    QString out;
};

} // namespace

std::optional<QString> RtfReader::plainText(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return std::nullopt;
    return Parser(rtf).run();
}

} // namespace oravel
