#include "platform/rtf/RtfReader.h"

#include <QHash>
#include <algorithm>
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
        for (const char *name : { "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header",
                 "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
                 "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
                 "listtable", "listoverridetable", "rsidtbl", "generator", "mmathPr", "pgdsctbl", "filetbl",
                 "revtbl", "bkmkstart", "bkmkend", "xe", "tc", "private", "nonshppict", "shpinst",
                 "userprops", "wgrffmtfilter", "template", "expandedcolortbl" })
            set.insert(QByteArray(name), true);
        return set;
    }();
    return names;
}

// Control words that stand for one character or a break.
const QHash<QByteArray, QString> &textWords()
{
    static const QHash<QByteArray, QString> words = {
        { "line", QStringLiteral("\n") },
        { "tab", QStringLiteral("\t") },
        { "emdash", QStringLiteral("—") },
        { "endash", QStringLiteral("–") },
        { "bullet", QStringLiteral("•") },
        { "lquote", QStringLiteral("‘") },
        { "rquote", QStringLiteral("’") },
        { "ldblquote", QStringLiteral("“") },
        { "rdblquote", QStringLiteral("”") },
        { "emspace", QStringLiteral("\u2003") },
        { "enspace", QStringLiteral("\u2002") },
        { "qmspace", QStringLiteral("\u2005") },
        { "zwj", QStringLiteral("\u200D") },
        { "zwnj", QStringLiteral("\u200C") },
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
    bool inStylesheet = false;
    // Paragraph properties, reset by \pard.
    int style = -1; // \sN
    int outlineLevel = -1; // \outlinelevelN
    bool inTable = false; // \intbl
};

constexpr int maximumHeadingLevel = 6;

bool isListNumber(QStringView marker)
{
    if (marker.size() < 2 || marker.size() > 10 || (!marker.endsWith(u'.') && !marker.endsWith(u')')))
        return false;
    return std::all_of(marker.begin(), marker.end() - 1, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isListLabel(QStringView marker)
{
    if (marker.size() < 2 || marker.size() > 6 || (!marker.endsWith(u'.') && !marker.endsWith(u')')))
        return false;
    return std::all_of(marker.begin(), marker.end() - 1, [](QChar c) { return c.isLetterOrNumber(); });
}

// A list item comes as a marker, a tab and the text; it becomes the list form the reading knows.
QString listItemPrefix(QStringView marker)
{
    const bool bullet = marker.size() == 1 && (!marker[0].isLetterOrNumber() || marker[0] == u'o');
    if (bullet)
        return QStringLiteral("\u2022 ");
    if (isListNumber(marker))
        return marker.first(marker.size() - 1) + QStringLiteral(". ");
    if (isListLabel(marker))
        return marker + u' ';
    return {};
}

// "heading N" as style names give it, in any letter case.
int headingLevelOfName(QString name)
{
    name = name.trimmed();
    if (name.endsWith(u';'))
        name.chop(1);
    name = name.trimmed().toLower();
    if (!name.startsWith(QStringLiteral("heading ")))
        return -1;
    bool ok = false;
    const int level = name.sliced(8).toInt(&ok);
    return ok && level >= 1 && level <= maximumHeadingLevel ? level : -1;
}

class Parser {
public:
    explicit Parser(const QByteArray &data)
        : data(data)
    {
        codePage.select(1252);
    }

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
        if (paragraphStart < out.size())
            endParagraph(true);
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
        if (!groups.empty() && groups.back().inStylesheet && groups.back().style >= 0)
            registerStyle(groups.back());
        if (groups.size() > 1)
            groups.pop_back();
        charsToSkip = 0;
    }

    void registerStyle(const Group &entry)
    {
        int level = entry.outlineLevel >= 0 && entry.outlineLevel < maximumHeadingLevel
            ? entry.outlineLevel + 1
            : -1;
        if (level < 0)
            level = headingLevelOfName(QString::fromLatin1(styleName));
        if (level > 0)
            styleLevels.insert(entry.style, level);
        styleName.clear();
    }

    int headingLevel() const
    {
        if (groups.empty())
            return -1;
        const Group &group = groups.back();
        if (group.outlineLevel >= 0)
            return group.outlineLevel < maximumHeadingLevel ? group.outlineLevel + 1 : -1;
        return styleLevels.value(group.style, -1);
    }

    // Ends a paragraph: list markers and headings take the forms the reading knows, a
    // paragraph after table rows keeps a blank line from them, and paragraphs are
    // separated by an empty line.
    void endParagraph(bool last = false)
    {
        flushBytes();
        const QStringView text = QStringView(out).sliced(paragraphStart);
        QString prefix;
        qsizetype replaced = 0;
        // A marker is short: only the paragraph's start is searched for its tab.
        if (const qsizetype tab = text.first(std::min<qsizetype>(text.size(), 11)).indexOf(u'\t'); tab > 0) {
            prefix = listItemPrefix(text.first(tab).trimmed());
            if (!prefix.isEmpty())
                replaced = tab + 1;
        }
        if (const int level = headingLevel(); level > 0 && !text.trimmed().isEmpty())
            prefix = QString(level, u'#') + u' ' + prefix;
        if (afterRows)
            prefix.prepend(u'\n');
        if (replaced > 0 || !prefix.isEmpty())
            out.replace(paragraphStart, replaced, prefix);
        if (last)
            return;
        out += QStringLiteral("\n\n");
        paragraphStart = out.size();
        afterRows = false;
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
        if (consumedAsFallback())
            return;
        if (skipping()) {
            if (groups.back().inStylesheet)
                styleName.append(c);
            return;
        }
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

    // Paragraph properties, also those of a style being defined; true when `word` is one.
    bool paragraphProperty(const QByteArray &word, std::optional<long long> parameter)
    {
        if (groups.empty())
            return false;
        Group &group = groups.back();
        if (word == "pard") {
            group.style = group.inStylesheet ? group.style : -1;
            group.outlineLevel = -1;
            group.inTable = false;
        } else if (word == "s" && parameter) {
            group.style = int(std::clamp(*parameter, 0LL, 1LL << 20));
        } else if (word == "outlinelevel" && parameter) {
            group.outlineLevel = int(std::clamp(*parameter, 0LL, 9LL));
        } else if (word == "intbl") {
            group.inTable = true;
        } else {
            return false;
        }
        return true;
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
            if (!groups.empty()) {
                groups.back().skip = true;
                groups.back().inStylesheet = word == "stylesheet" || groups.back().inStylesheet;
            }
            return;
        }
        if (paragraphProperty(word, parameter))
            return;
        if (word == "par" || word == "sect" || word == "page") {
            if (skipping())
                return;
            if (word == "par" && groups.back().inTable)
                emit(QStringLiteral(" "));
            else
                endParagraph();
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
                paragraphStart = out.size();
                afterRows = true;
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
    qsizetype paragraphStart = 0;
    bool afterRows = false;
    QHash<int, int> styleLevels; // style number to heading level
    QByteArray styleName; // text of the style being defined
};

} // namespace

std::optional<QString> RtfReader::plainText(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return std::nullopt;
    return Parser(rtf).run();
}

} // namespace oravel
