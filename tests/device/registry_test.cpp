// registry_test.cpp - the in-memory registry: opening keys (case, leading
// backslash, missing keys), value queries with their size conventions,
// writes and their events, deleted keys under open handles, faults.
#include <windows.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "kernel/registry.h"

namespace {

const std::u16string HOST_KEY = u"Software\\Tessarine\\Vontra Digital\\VTD";
// The leading backslash is deliberate: the value is created through this spelling and then opened
// through others, which must reach the same key.
const std::u16string SDMEMORY_KEY = u"\\System\\StorageManager\\Profiles\\SDMemory";

class RegistryTest : public testsupport::DeviceFixture {
 protected:
  // The handle starts as a non-null dummy, so a null result proves that the failing open cleared
  // it. EXPECT is used because gtest's ASSERT macros cannot return from a function that yields a
  // value.
  HKEY open(HKEY root, const std::u16string& key, LONG want = ERROR_SUCCESS) {
    HKEY h = reinterpret_cast<HKEY>(0x1234);
    EXPECT_EQ(RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h), want) << dev::utf8(key);
    return h;
  }
};

TEST_F(RegistryTest, OpensKeysCaseInsensitivelyWithOrWithoutALeadingBackslash) {
  dev::registrySetString(HKEY_LOCAL_MACHINE, SDMEMORY_KEY, u"Folder", u"Storage Card");
  // Only the full path is created here; the parents System and System\GDI come into being with it,
  // which the later opens and the last check rely on.
  dev::registryCreateKey(HKEY_LOCAL_MACHINE, u"System\\GDI\\ClearType");
  for (const auto& key : {SDMEMORY_KEY, std::u16string(u"System\\StorageManager\\Profiles\\SDMemory"),
                          std::u16string(u"\\SYSTEM\\storagemanager\\PROFILES\\sdmemory\\")}) {
    HKEY h = open(HKEY_LOCAL_MACHINE, key);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // The first close ends the handle's life, so the second is refused instead of succeeding
    // quietly.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);  // closed once only
  }
  HKEY clearType = open(HKEY_LOCAL_MACHINE, u"System\\GDI\\ClearType");
  RegCloseKey(clearType);

  // Missing keys: ERROR_FILE_NOT_FOUND and a null handle; roots are apart.
  EXPECT_EQ(open(HKEY_LOCAL_MACHINE, u"System\\GDI\\Nope", ERROR_FILE_NOT_FOUND), nullptr);
  // The key exists only under HKEY_LOCAL_MACHINE, so the same path below the other root is
  // missing.
  EXPECT_EQ(open(HKEY_CURRENT_USER, SDMEMORY_KEY, ERROR_FILE_NOT_FOUND), nullptr);
  // An unknown root is a bad handle, reported with a different code from a missing key.
  EXPECT_EQ(open(reinterpret_cast<HKEY>(0x4321), u"x", ERROR_INVALID_HANDLE), nullptr);

  // A key opened below an opened key.
  HKEY system = open(HKEY_LOCAL_MACHINE, u"System");
  // The path is taken relative to the opened key, not to a root, and ignores case there too.
  HKEY gdi = open(system, u"gdi\\cleartype");
  EXPECT_NE(gdi, nullptr);
  RegCloseKey(gdi);
  RegCloseKey(system);
  EXPECT_TRUE(dev::registryKeyExists(HKEY_LOCAL_MACHINE, u"SYSTEM\\gdi"));
}

TEST_F(RegistryTest, QueriesReportTypeAndSizeAndRefuseSmallBuffers) {
  dev::registrySetString(HKEY_CURRENT_USER, HOST_KEY, u"MNAMV8", u"\\SD\\Maps\\main.dat");
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 1);
  HKEY h = open(HKEY_CURRENT_USER, HOST_KEY);

  // Size query: no buffer gives the type and the size with the terminator.
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(h, u"mnamv8", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The path has 17 characters; with the terminator that is 18 of two bytes each, 36 in all.
  EXPECT_EQ(size, (17u + 1u) * 2u);

  WCHAR text[128];
  // The size is in and out: it carries the buffer's capacity in bytes in, and the bytes stored
  // out. It therefore has to be set again before each query that depends on it.
  size = 255;
  EXPECT_EQ(RegQueryValueExW(h, u"MNAMV8", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"\\SD\\Maps\\main.dat");
  EXPECT_EQ(size, 36u);

  // Too small: ERROR_MORE_DATA, the needed size, the buffer untouched.
  text[0] = u'#';
  size = 10;
  EXPECT_EQ(RegQueryValueExW(h, u"MNAMV8", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 36u);
  EXPECT_EQ(text[0], u'#');

  // A DWORD read into a larger buffer, the way the datum flag is read.
  BYTE data[255] = {};
  type = REG_DWORD;
  size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(h, u"LATWORLD", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  // The DWORD is stored low byte first, so 1 arrives as 1, 0, 0, 0 and the two low bytes combine
  // to 1 | 0 << 8 = 1.
  EXPECT_EQ(data[0] | data[1] << 8, 1);

  EXPECT_EQ(RegQueryValueExW(h, u"TLATV8", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer is refused, since the call could not know how much room
  // there is.
  EXPECT_EQ(RegQueryValueExW(h, u"LATWORLD", nullptr, &type, data, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(h);
  EXPECT_EQ(RegQueryValueExW(h, u"LATWORLD", nullptr, &type, data, &size), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ToolWritesAreEventsAndSetUpIsNot) {
  // The dev:: setters prepare state without leaving events; only writes through RegSetValueExW are
  // recorded. This value also gives the later write an existing name and an old number, 7, to
  // replace.
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"TLATV8", 7);
  dev::registrySetString(HKEY_CURRENT_USER, HOST_KEY, u"Name", u"x");
  EXPECT_TRUE(eventsNamed("registry").empty());

  HKEY h = open(HKEY_CURRENT_USER, u"software\\tessarine\\vontra digital\\vtd");
  DWORD lat = 128482120;
  EXPECT_EQ(RegSetValueExW(h, u"tlatv8", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lat), 4), ERROR_SUCCESS);
  const WCHAR* folder = u"\\SD\\地図\\";
  // The byte count includes the terminator: 7 characters plus 1, times 2, is 16. The event's text
  // and registryString both come back without it.
  EXPECT_EQ(RegSetValueExW(h, u"MNAMV9", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                           static_cast<DWORD>((wcslen(folder) + 1) * 2)),
            ERROR_SUCCESS);
  const BYTE raw[] = {1, 2, 3};
  EXPECT_EQ(RegSetValueExW(h, u"Raw", 0, REG_BINARY, raw, 3), ERROR_SUCCESS);
  RegCloseKey(h);

  auto events = eventsNamed("registry");
  ASSERT_EQ(events.size(), 3u);
  // The key and an existing value keep the case they were created with.
  EXPECT_EQ(events[0]["key"], "HKEY_CURRENT_USER\\Software\\Tessarine\\Vontra Digital\\VTD");
  EXPECT_EQ(events[0]["name"], "TLATV8");
  EXPECT_EQ(events[0]["value"], 128482120);
  EXPECT_EQ(events[1]["name"], "MNAMV9");
  EXPECT_EQ(events[1]["value"], "\\SD\\地図\\");
  // Binary data is recorded as an array of byte values, where a string value is recorded as text
  // and a DWORD as a number.
  EXPECT_EQ(events[2]["value"], dev::Json::array({1, 2, 3}));

  EXPECT_EQ(dev::registryDword(HKEY_CURRENT_USER, HOST_KEY, u"TLATV8"), 128482120u);
  EXPECT_EQ(dev::registryString(HKEY_CURRENT_USER, HOST_KEY, u"mnamv9"), u"\\SD\\地図\\");
  // The typed readers do not convert: a value of another type gives nullopt, just as a missing one
  // does.
  EXPECT_EQ(dev::registryDword(HKEY_CURRENT_USER, HOST_KEY, u"MNAMV9"), std::nullopt);  // not a DWORD
  EXPECT_EQ(dev::registryString(HKEY_CURRENT_USER, HOST_KEY, u"Missing"), std::nullopt);
}

TEST_F(RegistryTest, HandlesToADeletedKeyFailEvenWhenTheKeyIsMadeAgain) {
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 1);
  HKEY h = open(HKEY_CURRENT_USER, HOST_KEY);
  // Deleting an ancestor removes the whole subtree, including the key h is open on, while the
  // parent Software stays.
  dev::registryDeleteKey(HKEY_CURRENT_USER, u"Software\\Tessarine");
  EXPECT_FALSE(dev::registryKeyExists(HKEY_CURRENT_USER, HOST_KEY));
  EXPECT_TRUE(dev::registryKeyExists(HKEY_CURRENT_USER, u"Software"));

  DWORD size = 4, value = 0;
  EXPECT_EQ(RegQueryValueExW(h, u"LATWORLD", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size), 1018);
  // The path exists again, but h stays tied to the deleted key and does not pick up the new one.
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 2);
  // value is still 0 here. The fresh handle later reads 2, which shows that this refused write did
  // not reach the new key.
  EXPECT_EQ(RegSetValueExW(h, u"LATWORLD", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), 1018);
  // The handle itself is still open and has to be closed, even though its key is gone.
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  EXPECT_TRUE(eventsNamed("registry").empty());

  // A fresh handle sees the new key.
  h = open(HKEY_CURRENT_USER, HOST_KEY);
  EXPECT_EQ(RegQueryValueExW(h, u"LATWORLD", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
  RegCloseKey(h);
}

TEST_F(RegistryTest, InjectedFaultsFailTheNamedCalls) {
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 1);
  // Calls are counted from 1 and separately for each function, so the first open fails and the
  // second succeeds, and the two opens do not use up the query's or the write's fault.
  d().faults["RegOpenKeyExW"].calls = {1};
  d().faults["RegQueryValueExW"].calls = {1};
  d().faults["RegSetValueExW"].calls = {1};
  EXPECT_EQ(open(HKEY_CURRENT_USER, HOST_KEY, ERROR_FILE_NOT_FOUND), nullptr);
  HKEY h = open(HKEY_CURRENT_USER, HOST_KEY);
  DWORD value = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(h, u"LATWORLD", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(h, u"LATWORLD", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
            ERROR_SUCCESS);
  // A failed write leaves no trace: neither a stored value nor an event.
  EXPECT_EQ(RegSetValueExW(h, u"TLATV8", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_FALSE(dev::registryDword(HKEY_CURRENT_USER, HOST_KEY, u"TLATV8"));
  EXPECT_TRUE(eventsNamed("registry").empty());
  RegCloseKey(h);
}

// Plain TEST without the fixture, since parsing a name needs no registry contents.
TEST(RegistryParseTest, SplitsRootNames) {
  auto lm = dev::registryParseKey(u"HKEY_LOCAL_MACHINE\\System\\GDI\\ClearType");
  ASSERT_TRUE(lm);
  EXPECT_EQ(lm->first, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(lm->second, u"System\\GDI\\ClearType");
  // The short root name is accepted in lower case, and with no subkey after it the second part is
  // empty.
  auto cu = dev::registryParseKey(u"hkcu");
  ASSERT_TRUE(cu);
  EXPECT_EQ(cu->first, HKEY_CURRENT_USER);
  EXPECT_EQ(cu->second, u"");
  // A path that does not begin with a root name gives no result; no default root is assumed.
  EXPECT_FALSE(dev::registryParseKey(u"Software\\Tessarine"));
  EXPECT_EQ(dev::registryRootName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
}

}  // namespace
