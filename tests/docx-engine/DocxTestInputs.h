// Builders of the converter tests' inputs: shared by the tests of each
// behaviour and by the regression test, which converts the same inputs and
// compares the envelopes with the stored ones.
#pragma once

#include "DocxTestPackage.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace oravel::test::docx {

inline std::string inParagraph(std::string_view content)
{
    return "<w:p>" + std::string(content) + "</w:p>";
}

// A paragraph with properties.
inline std::string styled(std::string_view properties, std::string_view text)
{
    return "<w:p><w:pPr>" + std::string(properties) + "</w:pPr><w:r><w:t>" + std::string(text)
        + "</w:t></w:r></w:p>";
}

// A visible run and a run hidden by a vanish property with `attribute`.
inline std::string vanishing(std::string_view attribute)
{
    return "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:rPr><w:vanish" + std::string(attribute)
        + "/></w:rPr><w:t>hidden</w:t></w:r></w:p>";
}

inline std::string nested(std::string_view open, std::string_view close, int levels, std::string_view inner)
{
    std::string xml;
    for (int i = 0; i < levels; ++i)
        xml += open;
    xml += inner;
    for (int i = 0; i < levels; ++i)
        xml += close;
    return xml;
}

// ---------------------------------------------------------------------------
// Pictures

// One picture part "rId1" points at, and the relationships given.
inline std::string withImagePart(std::string_view body, std::string_view target, std::string_view part,
    std::string data, std::string_view extraRelationships = {})
{
    return docxPackage(PackageParts { .body = std::string(body),
        .relationships = relationship("rId1", target) + std::string(extraRelationships),
        .extra = { { .name = std::string(part), .data = std::move(data) } } });
}

inline std::string withImage(std::string_view body, std::string_view target = "media/image1.png",
    std::string_view part = "word/media/image1.png", std::string data = "PNG")
{
    return withImagePart(body, target, part, std::move(data));
}

// Text, then pictures whose relationships may be missing or unusable.
inline std::string withSkippedImage(std::string_view body, std::string_view relationships)
{
    return docxPackage(PackageParts { .body = paragraph("text") + std::string(body),
        .relationships = std::string(relationships),
        .extra = { { .name = "word/media/a.png", .data = "PNG" } } });
}

// Three pictures of 14 MiB, and a body with some of them.
inline std::string withLargePictures(std::string_view body)
{
    const std::string data(14 * 1024 * 1024, 'i');
    std::vector<ZipEntry> extra;
    std::string relationships;
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "media/p" + std::to_string(i) + ".png";
        extra.push_back({ .name = "word/" + name, .data = data });
        relationships += relationship("rId" + std::to_string(i), name);
    }
    return docxPackage(
        PackageParts { .body = std::string(body), .relationships = relationships, .extra = extra });
}

// ---------------------------------------------------------------------------
// Tables

inline std::string cell(std::string_view text)
{
    return "<w:tc>" + paragraph(text) + "</w:tc>";
}

inline std::string row(std::initializer_list<std::string_view> texts, std::string_view properties = {})
{
    std::string xml = "<w:tr>";
    if (!properties.empty())
        xml += "<w:trPr>" + std::string(properties) + "</w:trPr>";
    for (const auto text : texts)
        xml += cell(text);
    return xml + "</w:tr>";
}

inline std::string headerRow(std::initializer_list<std::string_view> texts)
{
    return row(texts, "<w:tblHeader/>");
}

inline std::string grid(int columns)
{
    std::string xml = "<w:tblGrid>";
    for (int i = 0; i < columns; ++i)
        xml += "<w:gridCol/>";
    return xml + "</w:tblGrid>";
}

inline std::string table(std::string_view content)
{
    return "<w:tbl>" + std::string(content) + "</w:tbl>";
}

// A paragraph first, so that a table without text is no empty document.
inline std::string afterParagraph(std::string_view body)
{
    return docxPackage(paragraph("x") + std::string(body));
}

inline std::string emptyRows(int count)
{
    std::string rows;
    for (int i = 0; i < count; ++i)
        rows += "<w:tr/>";
    return rows;
}

inline std::string spanned(std::string_view value)
{
    return table(R"(<w:tr><w:tc><w:tcPr><w:gridSpan w:val=")" + std::string(value) + R"("/></w:tcPr>)"
        + paragraph("s") + "</w:tc></w:tr>");
}

inline std::string before(int count)
{
    return table(R"(<w:tr><w:trPr><w:tblHeader/><w:gridBefore w:val=")" + std::to_string(count)
        + R"("/></w:trPr></w:tr>)");
}

// A header row of 500 empty leading columns and nothing else: 500 cells.
inline std::string fiveHundredCellTables(int count)
{
    std::string body;
    for (int i = 0; i < count; ++i)
        body += table(R"(<w:tr><w:trPr><w:tblHeader/><w:gridBefore w:val="500"/></w:trPr></w:tr>)");
    return body;
}

// Each data row fills a part of its own, so every part writes 100 header
// cells and 100 row cells: 200 rendered cells per row, 100 counted.
inline std::string renderedCellTable(int dataRows)
{
    const std::string lead = R"(<w:trPr><w:gridBefore w:val="99"/></w:trPr>)";
    std::string rows = "<w:tr>" + lead.substr(0, lead.size() - 9) + "<w:tblHeader/></w:trPr><w:tc/></w:tr>";
    const std::string data
        = "<w:tr>" + lead + "<w:tc>" + paragraph(std::string(1400, 'd')) + "</w:tc></w:tr>";
    for (int i = 0; i < dataRows; ++i)
        rows += data;
    return table(rows);
}

inline std::string partsTable(int dataRows)
{
    std::string rows = headerRow({ "" });
    const std::string data = row({ std::string(2998, 'p') });
    for (int i = 0; i < dataRows; ++i)
        rows += data;
    return table(rows);
}

inline std::string cellWithImages()
{
    return "<w:tc><w:p>" + picture("rId1") + picture("rId9") + picture("rId1") + "</w:p></w:tc>";
}

// ---------------------------------------------------------------------------
// Packages

inline const std::string kHello = paragraph("Hello");

inline std::vector<ZipEntry> baseEntries(std::string_view body = kHello)
{
    return { { .name = "[Content_Types].xml", .data = contentTypes() },
        { .name = "word/document.xml", .data = documentXml(body) } };
}

inline std::string withEntries(std::vector<ZipEntry> extra)
{
    auto entries = baseEntries();
    entries.insert(entries.end(), extra.begin(), extra.end());
    return zipArchive(entries);
}

inline std::string withEntryCount(std::size_t count)
{
    std::vector<ZipEntry> extra;
    for (std::size_t i = baseEntries().size(); i < count; ++i)
        extra.push_back({ .name = "media/f" + std::to_string(i), .method = ZipMethod::Stored });
    return withEntries(extra);
}

// An entry that is never read, claiming any size.
inline ZipEntry declaring(std::string name, std::uint32_t size)
{
    return { .name = std::move(name), .method = ZipMethod::Stored, .declaredSize = size };
}

inline std::string corruptedStoredText()
{
    auto entries = baseEntries();
    entries[1].method = ZipMethod::Stored;
    std::string archive = zipArchive(entries);
    archive[archive.find("Hello")] = 'J'; // the CRC no longer matches
    return archive;
}

inline std::string corruptedDeflateData()
{
    auto entries = baseEntries(paragraph(std::string(2000, 'a') + "Hello"));
    std::string archive = zipArchive(entries);
    const std::size_t data = archive.find("word/document.xml") + std::string_view("word/document.xml").size();
    for (std::size_t i = data + 4; i < data + 12; ++i)
        archive[i] = static_cast<char>(archive[i] ^ 0x5A);
    return archive;
}

inline std::string mainOverride(std::string_view partName)
{
    return std::string(R"(<Override PartName=")") + std::string(partName)
        + R"(" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)";
}

inline std::string withContentTypes(std::string types)
{
    auto entries = baseEntries();
    entries[0].data = std::move(types);
    return zipArchive(entries);
}

inline std::string withDocument(std::string xml)
{
    auto entries = baseEntries();
    entries[1].data = std::move(xml);
    return zipArchive(entries);
}

// The real parts plus fillers that bring the declared sizes to `total`.
inline std::string declaringTotal(std::uint64_t total)
{
    auto entries = baseEntries();
    std::uint64_t remaining = total - contentTypes().size() - documentXml(kHello).size();
    for (int i = 0; remaining > 0; ++i) {
        const std::uint64_t size = std::min<std::uint64_t>(remaining, 16'777'216);
        entries.push_back(declaring("filler" + std::to_string(i), static_cast<std::uint32_t>(size)));
        remaining -= size;
    }
    return zipArchive(entries);
}

// 600,000 nodes in all: document, body, p, r, t, its text, then empty elements.
inline std::string withNodes(std::size_t nodes)
{
    std::string body = kHello;
    for (std::size_t i = 6; i < nodes; ++i)
        body += "<x/>";
    return withDocument(documentXml(body));
}

// The main part after its XML declaration.
inline std::string fromRootElement(const std::string &document)
{
    return document.substr(document.find("<w:document"));
}

// The directory claims a tiny part; inflating it yields 16 MiB and more.
inline std::string partLargerThanDeclared()
{
    auto entries = baseEntries();
    entries[1].data = documentXml(kHello) + std::string(16'777'217, ' ');
    entries[1].declaredSize = 100;
    return zipArchive(entries);
}

// Nesting inside a run is not walked, so only the parser's limit applies:
// document, body, p and r hold the wrappers, then t holds the text.
inline std::string wrappedInRun(int wrappers)
{
    return docxPackage("<w:p><w:r>" + nested("<x>", "</x>", wrappers, "<w:t>Hi</w:t>") + "</w:r></w:p>");
}

// Two stored fillers (each below the part cap) bring the package to `size`.
inline std::string packageOfSize(std::size_t size)
{
    constexpr std::size_t kFillerOverhead = 2 * (30 + 46 + 2 * 2);
    const std::size_t base = docxPackage(paragraph("Hello")).size();
    const std::size_t filler = size - base - kFillerOverhead;
    return docxPackage(PackageParts { .body = paragraph("Hello"),
        .extra = { { .name = "f1", .data = std::string(filler / 2, 'x'), .method = ZipMethod::Stored },
            { .name = "f2", .data = std::string(filler - filler / 2, 'x'), .method = ZipMethod::Stored } } });
}

} // namespace oravel::test::docx
