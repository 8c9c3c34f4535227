// Report 8: the visitor sessions by country or zone of their client address. Sessions behind
// the AOL proxy cannot be placed: their traffic and the run's estimate of AOL visitors go to
// "UNITED STATES".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reports/ReportSessionView.h"

namespace quarn {

// The row of the AOL traffic: the name the country list gives the ISO code "US".
const std::string& AolCountryName();

// The country or zone name of a session's client address ("UNRESOLVED" when none matches). It
// depends on the address and its IPv6 flag only: the report asks once per address, and with
// threads above 1 from several threads at once.
using ZoneOfSession = std::function<std::string(const ReportSession&)>;

// Sets the run's AOL estimate when it is still 0. A definition without a visits, hits or
// pages column cannot order its rows: the failure says so and nothing is written.
// Its sums per row: the duration sum and count, the visit-length sum and count (a visit that
// goes on from the previous run adds its traffic but is no new visit).
// Where the report's sessions are: the place of each session of the inputs (-1: left out of the
// report) and the zone of each place. It reads only what the views took of the sessions and their
// client addresses, so it can be worked out before the click trails are built.
struct CountryPlaces {
    std::vector<std::int32_t> placeOfSession;
    std::vector<std::string> zones;
};
CountryPlaces PlaceCountries(const GlobalReportsDefinition& d, const ReportRunInputs& in,
                             const ZoneOfSession& zoneOf, int threads = 1);
// placed, when given, is PlaceCountries over the same definition and inputs (it is taken).
ReportOutput BuildCountriesReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                  const ReportRunInputs& in, const ZoneOfSession& zoneOf, int threads = 1,
                                  CountryPlaces* placed = nullptr);
// The merge's derived cells of a row from its summed counts: both average times.
void DeriveCountriesCells(const ResultTable& table, std::vector<unsigned char>& row,
                          const std::vector<double>& counts, std::int64_t days);

} // namespace quarn
