#pragma once
// The tests' error sink: everything reported through ShowMessagePChar or ReportException is
// kept here instead of being shown.

#include <string>
#include <vector>

struct TCapturedReport {
  std::string Text;
  bool ViaReportException = false;  // came through ReportException
  bool WithException = false;       // ReportException got a std::exception
};

std::vector<TCapturedReport> CapturedReports();
std::vector<std::string> CapturedTexts();
void ClearCapturedReports();
