// Builds small .docx packages in memory from XML strings. The ZIP writer is
// our own so that tests can make archives no well-behaved writer would:
// repeated names, declared sizes that lie, encrypted flags, other methods.
// Header-only: the converter benchmark builds its documents with it too.
#pragma once

#include "docx_engine.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oravel::test::docx {

enum class ZipMethod : std::uint16_t { Stored = 0, Deflated = 8, Bzip2 = 12 };

struct ZipEntry {
    std::string name = {};
    std::string data = {};
    ZipMethod method = ZipMethod::Deflated;
    std::optional<std::uint32_t> declaredSize = {}; // written instead of the real size
    bool encrypted = false;
    bool utf8Name = true;
};

inline std::uint32_t crc32(std::string_view data)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Raw DEFLATE: qCompress gives a 4-byte length, a zlib header and an
// Adler-32 trailer around it (and only the length for no data).
inline std::string deflateRaw(std::string_view data)
{
    if (data.empty())
        return std::string("\x03\x00", 2); // one final fixed-Huffman block, empty
    const QByteArray zlib
        = qCompress(reinterpret_cast<const uchar *>(data.data()), static_cast<qsizetype>(data.size()), 6);
    return std::string(zlib.constData() + 6, static_cast<std::size_t>(zlib.size() - 10));
}

inline void put16(std::string &out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
inline void put32(std::string &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline std::string zipArchive(const std::vector<ZipEntry> &entries)
{
    std::string archive;
    std::string directory;
    for (const ZipEntry &entry : entries) {
        const std::string stored = entry.method == ZipMethod::Deflated ? deflateRaw(entry.data) : entry.data;
        const std::uint32_t size = entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.data.size()));
        const std::uint32_t flags = (entry.encrypted ? 0x0001 : 0) | (entry.utf8Name ? 0x0800 : 0);
        const auto offset = static_cast<std::uint32_t>(archive.size());
        auto common = [&](std::string &out) {
            put16(out, 20); // version needed
            put16(out, flags);
            put16(out, static_cast<std::uint16_t>(entry.method));
            put16(out, 0); // time
            put16(out, 0x21); // date: 1980-01-01
            put32(out, crc32(entry.data));
            put32(out, static_cast<std::uint32_t>(stored.size()));
            put32(out, size);
            put16(out, static_cast<std::uint32_t>(entry.name.size()));
            put16(out, 0); // extra field
        };
        put32(archive, 0x04034B50);
        common(archive);
        archive += entry.name;
        archive += stored;

        put32(directory, 0x02014B50);
        put16(directory, 20); // version made by
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += entry.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054B50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

inline constexpr std::string_view kMainOverride
    = R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)";

inline std::string contentTypes(std::string_view overrides = kMainOverride)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
        + std::string(overrides) + "</Types>";
}

// The main document part around body content, with the usual prefixes bound.
inline std::string documentXml(std::string_view body)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
           R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
           R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
           R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
           R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")"
           R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")"
           R"( xmlns:v="urn:schemas-microsoft-com:vml")"
           R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">)"
           "<w:body>"
        + std::string(body) + "</w:body></w:document>";
}

inline constexpr std::string_view kImageType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// One relationship element; `extra` adds attributes such as TargetMode.
inline std::string relationship(std::string_view id, std::string_view target,
    std::string_view type = kImageType, std::string_view extra = {})
{
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(type) + "\" Target=\""
        + std::string(target) + "\"" + std::string(extra) + "/>";
}

inline std::string relationshipsXml(std::string_view relationships)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        + std::string(relationships) + "</Relationships>";
}

inline std::string paragraph(std::string_view text)
{
    return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// A picture as Word writes it: a drawing with its properties and a blip.
inline std::string picture(std::string_view relationshipId, std::string_view docPrAttributes = {})
{
    return R"(<w:r><w:drawing><wp:inline><wp:docPr id="1" name="Picture 1")" + std::string(docPrAttributes)
        + R"(/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=")"
        + std::string(relationshipId)
        + R"("/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
}

struct PackageParts {
    std::string body = {};
    std::string relationships = {}; // Relationship elements; no rels part when empty
    std::vector<ZipEntry> extra = {};
};

inline std::string docxPackage(const PackageParts &parts)
{
    std::vector<ZipEntry> entries { { .name = "[Content_Types].xml", .data = contentTypes() },
        { .name = "word/document.xml", .data = documentXml(parts.body) } };
    if (!parts.relationships.empty())
        entries.push_back(
            { .name = "word/_rels/document.xml.rels", .data = relationshipsXml(parts.relationships) });
    entries.insert(entries.end(), parts.extra.begin(), parts.extra.end());
    return zipArchive(entries);
}

inline std::string docxPackage(std::string_view body)
{
    return docxPackage(PackageParts { .body = std::string(body) });
}

// The envelope text of a conversion; the library's string is released here.
inline std::string convert(std::string_view bytes)
{
    const char *json = docx_convert(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    std::string text = json ? json : "";
    docx_free_string(json);
    return text;
}

inline QJsonObject envelopeOf(std::string_view bytes)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(convert(bytes))).object();
}

// "ok", or the error code of a failed conversion; read off the text, since
// the members' order is fixed and large envelopes are slow to parse.
inline std::string outcome(std::string_view bytes)
{
    const std::string json = convert(bytes);
    if (json.starts_with(R"({"document":)"))
        return "ok";
    const std::string_view prefix = R"({"engineVersion":"0.2.0","error":{"code":")";
    if (!json.starts_with(prefix))
        return "malformed envelope";
    return json.substr(prefix.size(), json.find('"', prefix.size()) - prefix.size());
}

inline QJsonObject documentOf(std::string_view body)
{
    return envelopeOf(docxPackage(body)).value(QLatin1String("document")).toObject();
}

} // namespace oravel::test::docx
