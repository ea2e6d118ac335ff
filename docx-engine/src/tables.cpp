// Tables: rows and cells read from a kept table, the header, the parts the
// table is split into and the pictures that follow it.

#include "internal.h"

namespace docx {
namespace {

struct PartRange {
    std::size_t start;
    std::size_t end;
};

std::uint64_t rowCost(const Row& row) {
    if (row.empty()) return 1;
    std::uint64_t cost = 3 * (row.size() - 1) + 1;
    for (const auto& cell : row) cost += cell.size();
    return cost;
}

std::string cellText(const KeptElement& kept, std::uint32_t cell) {
    std::string text;
    bool first = true;
    for (std::uint32_t node = cell + 1; node <= kept.last(cell);) {
        if (!kept.isWord(node, Name::p)) {
            ++node;
            continue;
        }
        if (!first) text += " / ";
        text += paragraphText(kept, node);
        first = false;
        node = kept.last(node) + 1;
    }
    return text;
}

std::uint64_t gridColumnCount(const KeptElement& kept, std::uint32_t table) {
    std::uint64_t columns = 0;
    for (std::uint32_t grid = kept.firstChild(table); grid != kNoNode; grid = kept.nextSibling(grid)) {
        if (!kept.isWord(grid, Name::tblGrid)) continue;
        for (std::uint32_t column = kept.firstChild(grid); column != kNoNode; column = kept.nextSibling(column))
            if (kept.isWord(column, Name::gridCol)) ++columns;
    }
    return columns;
}

class TableConverter {
public:
    TableConverter(KeptElementWalk& walk, std::uint32_t table) : walk_(walk), kept_(walk.kept()), table_(table) {}

    Status convert() {
        std::vector<std::uint32_t> rowElements;
        for (std::uint32_t child = kept_.firstChild(table_); child != kNoNode; child = kept_.nextSibling(child))
            if (kept_.isWord(child, Name::tr)) rowElements.push_back(child);
        if (rowElements.size() > kMaxTableRows) return fail(kTooLarge);
        document().tableCount += 1;
        document().tableRowCounts.push_back(rowElements.size());
        const bool headerFlag =
            !rowElements.empty() && hasPropertyOn(kept_, rowElements.front(), Name::trPr, Name::tblHeader);
        columns_ = gridColumnCount(kept_, table_);
        for (const std::uint32_t row : rowElements) DOCX_TRY(readRow(row));
        DOCX_TRY(countCells(headerFlag));
        takeHeaders(headerFlag);
        const std::uint64_t blockIndex = document().blockCount;
        addTableBlock(document(), headers_, rows_);
        auto parts = splitIntoParts();
        if (!parts) return fail(parts.error());
        if (parts->size() > kMaxTableParts - document().tablePartCount) return fail(kTooLarge);
        if (parts->size() > 1) addWarning(document(), warning::kLongTablesSplit);
        for (std::size_t i = 0; i < parts->size(); ++i) DOCX_TRY(writePart(blockIndex, i, *parts));
        return renderTableImages();
    }

private:
    DocxConverter& converter() { return walk_.converter(); }
    DocxDocument& document() { return converter().document; }

    Status readRow(std::uint32_t rowElement) {
        const std::uint64_t before =
            parseUnsigned(
                valOf(kept_, firstWordGrandchild(kept_, rowElement, Name::trPr, Name::gridBefore)).value_or(""))
                .value_or(0);
        if (before > kMaxRowCells) return fail(kTooLarge);
        if (converter().cellCount + cellsRead_ + before > converter().cellLimit) return fail(kTooLarge);
        Row row(static_cast<std::size_t>(before));
        for (std::uint32_t cell = kept_.firstChild(rowElement); cell != kNoNode; cell = kept_.nextSibling(cell))
            if (kept_.isWord(cell, Name::tc)) DOCX_TRY(readCell(cell, row));
        cellsRead_ += row.size();
        columns_ = std::max<std::uint64_t>(columns_, row.size());
        rows_.push_back(std::move(row));
        return {};
    }

    Status readCell(std::uint32_t cell, Row& row) {
        const std::uint64_t span =
            parseUnsigned(valOf(kept_, firstWordGrandchild(kept_, cell, Name::tcPr, Name::gridSpan)).value_or(""))
                .value_or(1);
        if (span == 0 || span > kMaxRowCells - row.size()) return fail(kTooLarge);
        if (converter().cellCount + cellsRead_ + row.size() + span > converter().cellLimit) return fail(kTooLarge);
        std::string text = cellText(kept_, cell);
        document().textCharacters += scalarCount(text);
        if (hasWordDescendant(kept_, cell, Name::tbl)) addWarning(document(), warning::kNestedTables);
        row.push_back(std::move(text));
        row.resize(row.size() + static_cast<std::size_t>(span - 1));
        return {};
    }

    Status countCells(bool headerFlag) {
        if (columns_ > kMaxRowCells) return fail(kTooLarge);
        const std::uint64_t cells = rows_.size() * columns_ + (headerFlag ? 0 : columns_);
        if (cells > converter().cellLimit - converter().cellCount) return fail(kTooLarge);
        converter().cellCount += cells;
        return {};
    }

    void takeHeaders(bool headerFlag) {
        for (auto& row : rows_) row.resize(static_cast<std::size_t>(columns_));
        if (headerFlag) {
            headers_ = std::move(rows_.front());
            rows_.erase(rows_.begin());
            return;
        }
        for (std::uint64_t n = 1; n <= columns_; ++n) headers_.push_back("Column " + std::to_string(n));
    }

    // Every part repeats the header and stays within the budget; a row too
    // large to share a part with the header is refused.
    Result<std::vector<PartRange>> splitIntoParts() const {
        const std::uint64_t headerCost = rowCost(headers_);
        if (headerCost > kPartBudget) return fail(kHeaderTooLarge);
        if (rows_.empty()) return std::vector<PartRange>{{0, 0}};
        std::vector<PartRange> parts;
        std::uint64_t total = headerCost;
        std::size_t start = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const std::uint64_t cost = rowCost(rows_[i]);
            if (headerCost + cost > kPartBudget) return fail(kRowTooLarge);
            if (total + cost > kPartBudget && i > start) {
                parts.push_back({start, i});
                start = i;
                total = headerCost + cost;
            } else {
                total += cost;
            }
        }
        parts.push_back({start, rows_.size()});
        return parts;
    }

    std::string caption(std::size_t index, const std::vector<PartRange>& parts) const {
        const PartRange& part = parts[index];
        return "Table part " + std::to_string(index + 1) + " of " + std::to_string(parts.size()) + "; original table " +
               std::to_string(rows_.size()) + " data rows; this part rows " + std::to_string(part.start + 1) + "-" +
               std::to_string(part.end) + "; " + std::to_string(columns_) + " columns";
    }

    Status appendCells(std::string_view open, const Row& cells, std::string_view close) {
        DOCX_TRY(appendHtml(document(), "<tr>"));
        for (const auto& cell : cells) {
            DOCX_TRY(appendHtml(document(), open));
            DOCX_TRY(appendTextHtml(document(), cell));
            DOCX_TRY(appendHtml(document(), close));
        }
        return appendHtml(document(), "</tr>\n");
    }

    Status writePart(std::uint64_t blockIndex, std::size_t index, const std::vector<PartRange>& parts) {
        const PartRange& range = parts[index];
        const std::uint64_t cells = (range.end - range.start + 1) * columns_;
        if (cells > kCellLimit - converter().renderedCellCount) return fail(kTooLarge);
        converter().renderedCellCount += cells;
        std::optional<std::string> text;
        if (parts.size() > 1) text = caption(index, parts);
        DOCX_TRY(appendHtml(document(), "<table>"));
        if (text) DOCX_TRY(appendHtml(document(), "<caption>" + escapeHtml(*text) + "</caption>"));
        DOCX_TRY(appendCells("<th>", headers_, "</th>"));
        const auto rows = std::span<const Row>(rows_).subspan(range.start, range.end - range.start);
        for (const Row& row : rows) DOCX_TRY(appendCells("<td>", row, "</td>"));
        DOCX_TRY(appendHtml(document(), "</table>\n"));
        addTablePart(document(), DocxTablePart{
                                     .sourceBlockIndex = blockIndex,
                                     .sourceTableIndex = document().tableCount - 1,
                                     .partIndex = index + 1,
                                     .partCount = parts.size(),
                                     .sourceDataRowCount = rows_.size(),
                                     .rowStart = rows_.empty() ? 0 : range.start + 1,
                                     .rowEnd = range.end,
                                     .headers = headers_,
                                     .rows = rows,
                                     .caption = text,
                                 });
        return {};
    }

    Status renderTableImages() {
        return visit(kept_, table_, [&](std::uint32_t node) -> Status {
            if (!kept_.is(node, Name::blip)) return {};
            addWarning(document(), warning::kTableImages);
            return walk_.renderImage(node);
        });
    }

    KeptElementWalk& walk_;
    const KeptElement& kept_;
    std::uint32_t table_;
    std::uint64_t columns_ = 0;
    std::uint64_t cellsRead_ = 0;
    std::vector<Row> rows_;
    Row headers_;
};

}  // namespace

Status KeptElementWalk::convertTable(std::uint32_t table) { return TableConverter(*this, table).convert(); }

}  // namespace docx
