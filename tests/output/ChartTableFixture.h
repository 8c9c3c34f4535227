// Records of a report table in memory, laid out from report columns as the report run lays out
// its result tables, for the chart and page builders.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/FieldReportsDefinition.h"

namespace quarn::test {

using Cell = std::variant<long, double, std::string>;

class ChartTableFixture {
  public:
    explicit ChartTableFixture(std::vector<FieldReportsDefinition> columns) : columns(std::move(columns)) {
        DBInterface::buildReportLayout(this->columns, fields);
        rows = std::make_unique<DBResultSet>(fields);
    }
    // cells: fields 1 and on, in field order.
    void Add(const std::vector<Cell>& cells) {
        std::vector<unsigned char> zero(static_cast<std::size_t>(rows->getRecordSize()), 0);
        rows->appendValues(zero.data());
        rows->moveFirst();
        while (rows->getRecord(rows->getCount() - 1) != rows->getCurrentRecord()) rows->moveNext();
        rows->setLong(0, static_cast<std::int32_t>(rows->getCount()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int f = static_cast<int>(i) + 1;
            if (auto* l = std::get_if<long>(&cells[i])) {
                if (rows->getFieldType(f) == FT_NUMERIC_SHORT)
                    rows->setShort(f, static_cast<std::int16_t>(*l));
                else
                    rows->setLong(f, static_cast<std::int32_t>(*l));
            } else if (auto* d = std::get_if<double>(&cells[i])) {
                rows->setDouble(f, *d);
            } else {
                rows->setText(f, std::get<std::string>(cells[i]));
            }
        }
    }
    std::vector<FieldReportsDefinition> columns;
    FieldList fields;
    std::unique_ptr<DBResultSet> rows;
};

} // namespace quarn::test
