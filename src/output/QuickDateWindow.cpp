#include "output/QuickDateWindow.h"

#include "platform/Bytes.h"
#include "reports/ClickPathRowRefs.h"
#include "reports/ResultReader.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"

namespace quarn {

bool QuickDateFilterReport(std::int32_t reportId) { return DateWindowAnswersReport(reportId); }

QuickDateWindow::QuickDateWindow(std::filesystem::path folder, int projectType, std::int32_t reportId,
                                 const std::vector<FieldReportsDefinition>& columns)
    : converter_(std::move(folder), projectType), reportId_(reportId), columns_(columns) {
    converter_.SetReport(reportId);
    converter_.SetFieldTypes(columns_);
}

bool QuickDateWindow::Recompute(std::int32_t first, std::int32_t last) {
    converter_.SetTimeWindow(first, last);
    return converter_.LoadAndAggregate(first, last) == 1;
}

namespace {

// The recomputed rows in the layout the report's table would hold them in.
class WindowRecords final : public ListRecords {
  public:
    WindowRecords(FieldList fields, const RecPerTimeConverter& converter,
                  const std::vector<ResultColumn>& columns)
        : fields_(std::move(fields)), rows_(fields_), columns_(columns) {
        converter.FillListRows(rows_, fields_);
        int offset = 0;
        for (const FieldDescriptor& f : fields_) {
            offsets_.push_back(offset);
            offset += f.StoredWidth();
        }
    }
    std::size_t Count() const override { return rows_.getCount(); }
    std::int32_t Key(std::size_t i) const override {
        const unsigned char* r = rows_.getRecord(i);
        return r == nullptr ? 0 : le::GetI32(r);
    }
    ResultCell Cell(std::size_t i, std::size_t c) const override {
        if (c >= columns_.size()) return {};
        const ResultColumn& column = columns_[c];
        const unsigned char* r = rows_.getRecord(i);
        if (r == nullptr || column.field < 0 || static_cast<std::size_t>(column.field) >= fields_.size()) {
            ResultCell none;
            if (column.field < 0) none.kind = column.kind; // Missing or Percent, as the reader gives them
            return none;
        }
        const auto field = static_cast<std::size_t>(column.field);
        return DecodeResultCell(column.code, fields_[field], r + offsets_[field]);
    }

  private:
    FieldList fields_;
    DBResultSet rows_;
    std::vector<ResultColumn> columns_;
    std::vector<int> offsets_;
};

} // namespace

std::unique_ptr<ListRecords> QuickDateWindow::Rows(const std::vector<ResultColumn>& columns) {
    FieldList fields;
    DBInterface::buildReportLayout(columns_, fields);
    if (fields.size() < 2) return nullptr;
    return std::make_unique<WindowRecords>(std::move(fields), converter_, columns);
}

} // namespace quarn
