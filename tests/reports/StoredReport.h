// A report table as the tests read it back: through the result reader, cells by column code,
// so that no test knows where a cell lies in a record.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "reports/ResultReader.h"

namespace quarn::test {

class StoredReport {
  public:
    // definition null: the stored fields alone.
    StoredReport(const std::filesystem::path& store, std::int32_t id,
                 const GlobalReportsDefinition* definition = nullptr) {
        auto reader = ResultReader::Open(store, id, definition);
        if (!reader) {
            failure_ = reader.error();
            return;
        }
        auto rows = reader->ReadAllRows();
        EXPECT_TRUE(rows) << rows.failure().message;
        if (rows) rows_ = std::move(*rows);
        reader_.emplace(std::move(*reader));
    }

    bool ok() const { return reader_.has_value(); }
    ReadError failure() const { return failure_; }
    std::size_t size() const { return rows_.size(); }
    const ResultReader& Reader() const { return *reader_; }

    // The cell of the nth column of the code (a failure and an empty cell when there is none).
    ResultCell Cell(std::size_t row, int code, int nth = 0) const {
        const auto column = reader_ ? reader_->ColumnOf(code, nth) : std::nullopt;
        EXPECT_TRUE(column) << "no column " << code;
        EXPECT_LT(row, rows_.size());
        return column ? rows_.Cell(row, *column) : ResultCell{};
    }
    std::int64_t Number(std::size_t row, int code, int nth = 0) const { return Cell(row, code, nth).number; }
    std::int32_t Count(std::size_t row, int code) const { return Cell(row, code).count; }
    double Real(std::size_t row, int code) const { return Cell(row, code).real; }
    std::string Text(std::size_t row, int code) const { return Cell(row, code).text; }
    std::int32_t Key(std::size_t row) const { return rows_.Key(row); }

  private:
    std::optional<ResultReader> reader_;
    ResultRows rows_;
    ReadError failure_ = ReadError::None;
};

} // namespace quarn::test
