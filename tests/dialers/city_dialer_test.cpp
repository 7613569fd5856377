// The City Dialer and the disconnect against the simulated world (and, for
// a network that says nothing, a scripted line), in virtual time.
#include <gmock/gmock.h>

#include "config/user_config.h"
#include "dialers/city_dialer.h"
#include "dial_fixture.h"
#include "serial/ticks.h"
#include "serial/reply.h"
#include "shell/flags.h"

namespace dialers::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class CityDialerTest : public DialTest {
 protected:
  CityDialerTest() { UseWorld(netsim::DefaultScenario()); }
  directory::DirList list_;
};

TEST_F(CityDialerTest, ReachesCapalAndPassesTheLineThroughWithTheSetSequence) {
  ReachTelenet();
  Fill(list_, {Entry("CAPAL         ", "Palo Alto", true, "7E1"), Entry("NYNYO", "New York", false)});
  const size_t mark = SentMark();
  EXPECT_EQ(CityDialer(list_, 0), "CAPAL         ");
  serial::WaitMs(100);  // the last bytes leave the UART

  const std::string sent = SentText(mark);
  EXPECT_THAT(sent, HasSubstr("C D/CAPAL{100}/12{200},your id\r{"));
  EXPECT_THAT(sent, HasSubstr("enter it here{200}\r"));
  EXPECT_THAT(sent, HasSubstr("@\r{700}SET?\r{700}CONT\r"));
  EXPECT_TRUE(sent.ends_with("SET?")) << sent;
  EXPECT_EQ(log_->settings, (pc::LineSettings{1200, 7, 'E', 1}));
  EXPECT_THAT(Alarms(), ElementsAre(2));
  const directory::DirEntry& capal = Find(list_, "CAPAL");
  EXPECT_EQ(capal.Tagged, 0);
  EXPECT_EQ(capal.Trials, 1);
  EXPECT_EQ(capal.LastDate, "06-15");
  EXPECT_EQ(capal.LastTime.substr(0, 3), "20:");
  EXPECT_EQ(Find(list_, "NYNYO").Trials, 0);
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), "CAPAL\r\n");
  EXPECT_FALSE(serial::SevenBitMask);
}

TEST_F(CityDialerTest, RejectedNotOperatingAndBusyCitiesGiveWayUntilNewYorkIsFree) {
  ReachTelenet();
  Fill(list_, {Entry("ILCHI", "Chicago"), Entry("MABOS", "Boston"), Entry("NYNYO", "#New York")});
  const size_t mark = SentMark();
  EXPECT_EQ(CityDialer(list_, 0), "NYNYO");

  EXPECT_TRUE(Shown(" Target is rejecting connection, removing from queue..."));
  EXPECT_TRUE(Shown(" Target is not operating, dialing next..."));
  // ILCHI once, then MABOS and NYNYO (busy twice) take turns until NYNYO is free.
  EXPECT_EQ(Find(list_, "ILCHI").Trials, 1);
  EXPECT_EQ(Find(list_, "ILCHI").Tagged, 0);
  EXPECT_EQ(Find(list_, "MABOS").Trials, 3);
  EXPECT_EQ(Find(list_, "MABOS").Tagged, 1);
  EXPECT_EQ(Find(list_, "NYNYO").Trials, 3);
  EXPECT_EQ(Find(list_, "NYNYO").Tagged, 0);
  EXPECT_THAT(Alarms(), ElementsAre(5, 5, 5, 5, 2));
  EXPECT_THAT(SentText(mark), HasSubstr("C D/NYNYO{100}/24{200},your id\r"));
  EXPECT_EQ(Find(list_, "MABOS").LastDate, "Never");
}

}  // namespace
}  // namespace dialers::testing
