// The HTML test report of one or more recordings: one self-contained file
// (inline SVG and CSS, no script, nothing fetched) that reads as XML, prints
// well and shows per recording a summary table and charts over time, and
// with several recordings the comparison of the receivers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "evaluation/geodetic.h"
#include "report/report_data.h"

namespace zelvo::report {

struct ReportOptions {
  std::string title;                    // empty: "Receiver test report"
  std::optional<zelvo::eval::Lla> ref;  // else each receiver's mean position
  std::string generator;                // "ZelvoDemo 1.2.3", named at the foot
  std::string created;                  // when the report was made, as the foot shows it
};

std::string BuildHtmlReport(const std::vector<const ReportInput*>& inputs,
                            const ReportOptions& options);

}  // namespace zelvo::report
