/*
 * Checks the two QrvWriter sinks. QrvStringWriter collects written text into a QrvString and
 * clamps substring writes to their source. QrvFileWriter writes to a file opened either to
 * truncate or to append, and ignores writes while no file is open.
 */
#include "model/QrvWriter.h"
#include "../TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>


namespace {

TEST(QrvWriter, StringWriterClampsAndCollects) {
  QrvStringWriter w;
  QrvString text("abcdef");
  w.Write(text, 4, 10);   // the rest: "ef"
  w.Write(text, 7, 1);    // past the end: nothing
  w.Write(text, 6, 1);    // at the end: nothing
  // A negative start writes nothing too, which is why the result goes on with the "ab" from the
  // next call.
  w.Write(text, -1, 2);
  w.Write(text, 0, 2);
  w.Write(static_cast<const char*>(nullptr));
  w.Write("|");
  w.Write('!');
  // A length-counted string carries its embedded zero byte into the output.
  w.Write(QrvString("a\0b", 3));
  // Flush and Close keep the collected text, which is checked after them.
  w.Flush();
  w.Close();
  EXPECT_EQ(std::string(w.String().CStr(), w.String().Length()), std::string("efab|!a\0b", 9));
  std::unique_ptr<QrvString> taken(w.TakeString());
  // The taken string has the same content that String() still reports afterwards.
  EXPECT_TRUE(taken->Equals(w.String()));
}

TEST(QrvWriter, FileWriterModes) {
  TestTempDir dir("qrv_writer");
  ASSERT_FALSE(dir.Path().empty());
  std::string path = dir.File("out.txt");
  QrvFileWriter none;
  none.Write("ignored");  // no file: nothing happens
  {
    QrvFileWriter w;
    ASSERT_TRUE(w.Open(path.c_str(), false));
    w.Write("first\n");
  }
  {
    QrvFileWriter w;
    ASSERT_TRUE(w.Open(path.c_str(), true));
    w.Write(QrvString("second\n"));
    w.Close();
    // Writes after Close are dropped, as the file content below shows.
    w.Write("after close");
  }
  std::ifstream in(path);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "first\nsecond\n");
  {
    QrvFileWriter w;
    ASSERT_TRUE(w.Open(path.c_str(), false));  // truncates
  }
  std::ifstream again(path);
  EXPECT_EQ(again.peek(), EOF);
  QrvFileWriter bad;
  // Opening fails when the parent directory does not exist.
  EXPECT_FALSE(bad.Open(dir.File("no/such/dir").c_str(), false));
}

}  // namespace
