// fixed_text_test.cpp - the report's hand-written numbers are the C
// library's "%.Nf" text, byte for byte, for every count of decimals: at
// ties (exact halves, which go to the even digit), near them, at the ends
// of the hand-written range and past it, and across many numbers of every
// size the report's files meet (coordinates, metres, degrees, seconds).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "report/fixed_text.h"
#include "report/report_html.h"

namespace {

std::string printed(const char* format, double v) {
  char text[400];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

void expectAsPrinted(double v) {
  for (int decimals = 0; decimals <= sim::MAX_FIXED_DECIMALS; ++decimals) {
    char format[8];
    std::snprintf(format, sizeof format, "%%.%df", decimals);
    std::string text;
    sim::appendFixed(text, v, decimals);
    ASSERT_EQ(text, printed(format, v)) << "of " << printed("%.17g", v) << " with " << decimals << " decimals";
  }
  std::string one, whole;
  sim::appendOneDecimal(one, v);
  sim::appendWhole(whole, v);
  EXPECT_EQ(one, printed("%.1f", v));
  EXPECT_EQ(whole, printed("%.0f", v));
}

}  // namespace

TEST(FixedText, writesWhatPrintfWrites) {
  const double TWO52 = 4503599627370496.0;
  const double cases[] = {0.0, -0.0, 0.04, -0.04, 0.05, 0.15, 0.25, 0.35, 0.45, 0.5, 1.5, 2.5, -2.5, 0.75, -0.25,
                          9.95, 959.95, 99.96, 479.99999999999994, 1e-320, -1e-320, 5e-324, 0.049999999999999996,
                          TWO52 - 0.5, TWO52 - 1, TWO52 - 0.25, TWO52, TWO52 + 1, -TWO52 + 0.5, 1e300, -1e300,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
  for (double v : cases) expectAsPrinted(v);
  // Every tie and its neighbours of a drawing's range, and the exact
  // halves of the finer decimals.
  for (int k = -4000; k <= 4000; ++k) {
    double v = k / 4.0;
    expectAsPrinted(v);
    expectAsPrinted(std::nextafter(v, INFINITY));
    expectAsPrinted(std::nextafter(v, -INFINITY));
    expectAsPrinted(k / 20.0);
    expectAsPrinted(std::ldexp(k, -10));
    expectAsPrinted(35 + std::ldexp(k, -20));
  }
  // Near the end of the hand-written range of each count of decimals.
  for (double end = 4503599627370496.0; end > 1e11; end /= 10)
    for (double v : {end, std::nextafter(end, 0.0), end + 0.5, end - 0.5, end * 0.9999999}) expectAsPrinted(v);
  // Numbers of every size, from their bits and as the files make them.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> share(0, 1);
  for (int i = 0; i < 10000; ++i) {
    expectAsPrinted(std::ldexp(share(random), static_cast<int>(random() % 120) - 60) * (random() & 1 ? 1 : -1));
    expectAsPrinted(share(random) * 960 + share(random) * 1e-3);
    expectAsPrinted(35 + share(random) * 2);       // degrees
    expectAsPrinted(share(random) * 3600000 / 1000);  // seconds
  }
  EXPECT_EQ(sim::oneDecimal(std::nan("")), printed("%.1f", std::nan("")));
}
