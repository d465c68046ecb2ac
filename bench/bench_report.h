// The benchmark figures: a table for people and the same figures as JSON.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class Verdict {
    kMet,      // within its target
    kMissed,   // outside its target
    kInfo,     // a figure without a target of its own
    kPending,  // cannot be measured yet
};

struct Figure {
    std::string key;    // stable name in the JSON
    std::string label;  // what the table shows
    double value = 0;
    std::string unit;
    int decimals = 2;
    std::string target;  // as text, e.g. "<= 5.81 s"; empty when none
    Verdict verdict = Verdict::kInfo;
    std::string note;
};

class BenchReport {
  public:
    void Add(Figure figure);
    // A figure that needs something not there yet.
    void AddPending(const std::string& key, const std::string& label, const std::string& target,
                    const std::string& why);
    const std::vector<Figure>& Figures() const { return figures_; }

    void PrintTable(std::FILE* out) const;
    // False when the file cannot be written.
    bool WriteJson(const std::string& path, const std::string& date,
                   const std::string& machine) const;
    // True when no figure missed its target.
    bool AllTargetsMet() const;

  private:
    std::vector<Figure> figures_;
};

// A target's verdict: `value` against `limit` (smaller is better).
Verdict AtMost(double value, double limit);
std::string FormatNumber(double value, int decimals);
