// The public-suffix set: three fixed lists, sorted at compile time and searched in place.
#include "analyzers/DomainNames.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Suffixes taken as they are (country registries, their second levels, generic names).
constexpr const char* kExplicitSuffixes[] = {
    "ac", "com.ac", "gov.ac", "mil.ac", "net.ac", "org.ac", "ad", "nom.ad", "ae", "ac.ae",
    "co.ae", "net.ae", "gov.ae", "mil.ae", "name.ae", "org.ae", "pro.ae", "sch.ae", "af",
    "bank.af", "com.af", "edu.af", "gov.af", "hotel.af", "law.af", "music.af", "net.af",
    "org.af", "tv.af", "ag", "co.ag", "com.ag", "net.ag", "nom.ag", "org.ag", "ai", "com.ai",
    "net.ai", "off.ai", "org.ai", "al", "com.al", "edu.al", "gov.al", "net.al", "org.al", "am",
    "an", "com.an", "ao", "co.ao", "ed.ao", "gv.ao", "it.ao", "og.ao", "pb.ao", "aq", "ar",
    "com.ar", "edu.ar", "gob.ar", "gov.ar", "int.ar", "mil.ar", "net.ar", "org.ar", "tur.ar",
    "as", "at", "ac.at", "co.at", "gv.at", "or.at", "au", "asn.au", "com.au", "edu.au",
    "gov.au", "id.au", "net.au", "act.au", "nsw.au", "nt.au", "qld.au", "sa.au", "tas.au",
    "vic.au", "wa.au", "aw", "com.aw", "ax", "az", "biz.az", "com.az", "edu.az", "gov.az",
    "info.az", "int.az", "mil.az", "name.az", "net.az", "org.az", "pp.az", "pro.az", "ba",
    "co.ba", "com.ba", "edu.ba", "gov.ba", "mil.ba", "net.ba", "org.ba", "rs.ba", "unsa.ba",
    "untz.ba", "unmo.ba", "unbi.ba", "bb", "biz.bb", "co.bb", "com.bb", "gov.bb", "info.bb",
    "net.bb", "org.bb", "store.bb", "tv.bb", "bd", "ac.bd", "com.bd", "edu.bd", "gov.bd",
    "mil.bd", "net.bd", "org.bd", "be", "ac.be", "bf", "bg", "a.bg", "b.bg", "c.bg", "d.bg",
    "e.bg", "f.bg", "g.bg", "h.bg", "i.bg", "j.bg", "k.bg", "l.bg", "m.bg", "n.bg", "o.bg",
    "p.bg", "q.bg", "r.bg", "s.bg", "t.bg", "u.bg", "v.bg", "w.bg", "x.bg", "y.bg", "z.bg",
    "0.bg", "1.bg", "2.bg", "3.bg", "4.bg", "5.bg", "6.bg", "7.bg", "8.bg", "9.bg", "bi", "bj",
    "gouv.bj", "mil.bj", "edu.bj", "gov.bj", "asso.bj", "com.bj", "barraeu.bj", "bm", "com.bm",
    "edu.bm", "gov.bm", "net.bm", "org.bm", "bn", "com.bn", "edu.bn", "net.bn", "org.bn", "bo",
    "com.bo", "edu.bo", "gob.bo", "gov.bo", "int.bo", "mil.bo", "net.bo", "org.bo", "tv.bo",
    "br", "adm.br", "adv.br", "agr.br", "am.br", "arq.br", "art.br", "ato.br", "bio.br",
    "blog.br", "bmd.br", "cim.br", "cng.br", "cnt.br", "com.br", "coop.br", "ecn.br", "edu.br",
    "eng.br", "esp.br", "etc.br", "eti.br", "far.br", "flog.br", "fm.br", "fnd.br", "fot.br",
    "fst.br", "g12.br", "ggf.br", "gov.br", "imb.br", "ind.br", "inf.br", "jor.br", "jus.br",
    "lel.br", "mat.br", "med.br", "mil.br", "mus.br", "net.br", "nom.br", "not.br", "ntr.br",
    "odo.br", "org.br", "ppg.br", "pro.br", "psc.br", "psi.br", "qsl.br", "rec.br", "slg.br",
    "srv.br", "tmp.br", "trd.br", "tur.br", "tv.br", "vet.br", "vlog.br", "wiki.br", "zlg.br",
    "ca", "ab.ca", "bc.ca", "mb.ca", "nb.ca", "nf.ca", "nl.ca", "ns.ca", "nt.ca", "nu.ca",
    "on.ca", "pe.ca", "qc.ca", "sk.ca", "yk.ca", "cc", "co.cc", "ch", "cn", "ac.cn", "com.cn",
    "edu.cn", "gov.cn", "net.cn", "org.cn", "ah.cn", "bj.cn", "cq.cn", "fj.cn", "gd.cn",
    "gs.cn", "gx.cn", "gz.cn", "ha.cn", "hb.cn", "he.cn", "hi.cn", "hl.cn", "hn.cn", "jl.cn",
    "js.cn", "jx.cn", "ln.cn", "nm.cn", "nx.cn", "qh.cn", "sc.cn", "sd.cn", "sh.cn", "sn.cn",
    "sx.cn", "tj.cn", "xj.cn", "xz.cn", "yn.cn", "zj.cn", "cz", "de", "es", "com.es", "edu.es",
    "gob.es", "nom.es", "org.es", "eu", "europa.eu", "hk", "com.hk", "edu.hk", "gov.hk",
    "idv.hk", "net.hk", "org.hk", "hu", "2000.hu", "agrar.hu", "bolt.hu", "casino.hu",
    "city.hu", "co.hu", "erotica.hu", "erotika.hu", "film.hu", "forum.hu", "games.hu",
    "hotel.hu", "info.hu", "ingatlan.hu", "jogasz.hu", "konyvelo.hu", "lakas.hu", "media.hu",
    "news.hu", "org.hu", "priv.hu", "reklam.hu", "sex.hu", "shop.hu", "sport.hu", "suli.hu",
    "szex.hu", "tm.hu", "tozsde.hu", "utazas.hu", "video.hu", "il", "ac.il", "co.il", "gov.il",
    "idf.il", "k12.il", "muni.il", "net.il", "org.il", "in", "ac.in", "co.in", "edu.in",
    "firm.in", "gen.in", "gov.in", "ind.in", "mil.in", "net.in", "org.in", "nic.in", "res.in",
    "jp", "ac.jp", "ad.jp", "co.jp", "ed.jp", "geo.jp", "go.jp", "gr.jp", "lg.jp", "ne.jp",
    "or.jp", "kr", "ac.kr", "co.kr", "es.kr", "go.kr", "hs.kr", "kg.kr", "mil.kr", "ms.kr",
    "ne.kr", "or.kr", "pe.kr", "re.kr", "sc.kr", "busan.kr", "chungbuk.kr", "chungnam.kr",
    "daegu.kr", "daejeon.kr", "gangwon.kr", "gwangju.kr", "gyeongbuk.kr", "gyeonggi.kr",
    "gyeongnam.kr", "incheon.kr", "jeju.kr", "jeonbuk.kr", "jeonnam.kr", "seoul.kr", "ulsan.kr",
    "nl", "nz", "ac.nz", "co.nz", "cri.nz", "gen.nz", "geek.nz", "govt.nz", "iwi.nz",
    "maori.nz", "mil.nz", "net.nz", "org.nz", "school.nz", "pl", "aid.pl", "agro.pl", "atm.pl",
    "auto.pl", "biz.pl", "com.pl", "edu.pl", "gmina.pl", "gsm.pl", "info.pl", "mail.pl",
    "miasta.pl", "media.pl", "mil.pl", "net.pl", "nieruchomosci.pl", "nom.pl", "org.pl",
    "pc.pl", "powiat.pl", "priv.pl", "realestate.pl", "rel.pl", "sex.pl", "shop.pl", "sklep.pl",
    "sos.pl", "szkola.pl", "targi.pl", "tm.pl", "tourism.pl", "travel.pl", "turystyka.pl",
    "warszawa.pl", "wroclaw.pl", "ro", "arts.ro", "com.ro", "firm.ro", "info.ro", "nt.ro",
    "nom.ro", "org.ro", "rec.ro", "store.ro", "tm.ro", "www.ro", "ru", "com.ru", "sa", "com.sa",
    "edu.sa", "gov.sa", "med.sa", "net.sa", "org.sa", "pub.sa", "sch.sa", "sg", "com.sg",
    "edu.sg", "gov.sg", "idn.sg", "net.sg", "org.sg", "per.sg", "si", "sk", "tr", "av.tr",
    "bbs.tr", "bel.tr", "biz.tr", "com.tr", "dr.tr", "edu.tr", "gen.tr", "gov.tr", "info.tr",
    "k12.tr", "mil.tr", "name.tr", "net.tr", "org.tr", "pol.tr", "tel.tr", "tv.tr", "web.tr",
    "nc.tr", "tw", "club.tw", "com.tw", "ebiz.tw", "edu.tw", "game.tw", "gov.tw", "idv.tw",
    "mil.tw", "net.tw", "org.tw", "uk", "ac.uk", "co.uk", "gov.uk", "ltd.uk", "me.uk", "mod.uk",
    "net.uk", "nic.uk", "nhs.uk", "org.uk", "plc.uk", "police.uk", "sch.uk", "us", "ak.us",
    "al.us", "ar.us", "az.us", "ca.us", "co.us", "ct.us", "de.us", "fl.us", "ga.us", "hi.us",
    "ia.us", "id.us", "il.us", "in.us", "ks.us", "ky.us", "la.us", "ma.us", "md.us", "me.us",
    "mi.us", "mn.us", "mo.us", "ms.us", "mt.us", "nc.us", "nd.us", "ne.us", "nh.us", "nj.us",
    "nm.us", "nv.us", "ny.us", "oh.us", "ok.us", "or.us", "pa.us", "ri.us", "sc.us", "sd.us",
    "tn.us", "tx.us", "ut.us", "va.us", "vt.us", "wa.us", "wi.us", "wv.us", "wy.us", "as.us",
    "dc.us", "gu.us", "pr.us", "vi.us", "dni.us", "fed.us", "isa.us", "kids.us", "nsn.us", "za",
    "ac.za", "city.za", "co.za", "edu.za", "gov.za", "law.za", "mil.za", "nom.za", "org.za",
    "school.za", "areo", "asia", "cat", "coop", "edu", "gov", "int", "jobs", "mil", "mobi",
    "museum", "tel", "travel", "biz", "com", "info", "name", "net", "org"
};

// Country labels that are suffixes themselves and carry every second-level label below.
constexpr const char* kCountryLabels[] = {
    "bh", "bs", "bt", "bv", "bw", "by", "bz", "cd", "cf", "cg", "ci", "ck", "cl", "cm", "co",
    "cr", "cs", "cu", "cv", "cx", "cy", "dj", "dk", "dm", "do", "dz", "ec", "ee", "eg", "eh",
    "er", "et", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gb", "gd", "ge", "gf", "gg", "gh",
    "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hm", "hn", "hr",
    "ht", "id", "ie", "im", "io", "iq", "ir", "is", "it", "je", "jm", "jo", "ke", "kg", "kh",
    "ki", "km", "kn", "kp", "kw", "ky", "kz", "la", "lb", "lc", "li", "lk", "lr", "ls", "lt",
    "lu", "lv", "ly", "ma", "mc", "md", "me", "mg", "mh", "mk", "ml", "mm", "mn", "mo", "mp",
    "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne", "nf", "ng",
    "ni", "no", "np", "nr", "nu", "om", "pa", "pe", "pf", "pg", "ph", "pk", "pm", "pn", "pr",
    "ps", "pt", "pw", "py", "qa", "re", "rs", "rw", "sb", "sc", "sd", "se", "sh", "sj", "sl",
    "sm", "sn", "so", "sr", "st", "su", "sv", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj",
    "tk", "tl", "tm", "tn", "to", "tp", "tt", "tv", "tz", "ua", "ug", "um", "uy", "uz", "va",
    "vc", "ve", "vg", "vi", "vn", "vu", "wf", "ws", "ye", "yt", "yu", "zm", "zw"
};

// Second-level labels placed under every country label above (co.fj, com.fj, ...).
constexpr const char* kSecondLevelLabels[] = {
    "ac", "biz", "co", "com", "edu", "gob", "gov", "info", "mil", "name", "net", "nom", "org"
};

// The lists sorted at compile time: a lookup is a binary search, and nothing is built or
// locked at run time.
template <size_t N>
constexpr std::array<std::string_view, N> Sorted(const char* const (&list)[N]) {
  // The array starts as empty views so every element is initialized, as constant evaluation
  // requires, before the loop overwrites each one with a view of its list entry.
  std::array<std::string_view, N> sorted{};
  for (size_t i = 0; i < N; ++i) sorted[i] = list[i];
  // Sorting in a constant expression needs the C++20 constexpr std::sort; the order is
  // string_view's byte-wise lexicographic comparison, the same ordering std::binary_search in
  // Contains uses, so the two must stay in step.
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// Each sorted array takes its size from its list through the template (13 entries for the
// second-level labels), so adding a string to a list needs no other change.
constexpr auto kExplicitSorted = Sorted(kExplicitSuffixes);
constexpr auto kCountrySorted = Sorted(kCountryLabels);
constexpr auto kSecondLevelSorted = Sorted(kSecondLevelLabels);

// The template keeps each array's size, so one helper serves all three lists of different lengths.
template <size_t N>
bool Contains(const std::array<std::string_view, N>& sorted, std::string_view text) {
  // This gives membership only, not a position; an entry listed twice is harmless because any
  // match counts.
  return std::binary_search(sorted.begin(), sorted.end(), text);
}

// The set is the explicit suffixes, every country label, and every second-level label
// under every country label (labels hold no dot, so "second.country" splits at its dot).
bool InSet(std::string_view text) {
  // A whole text is tried first as an explicit suffix ("co.uk") or as a bare country label ("fj").
  // Only then is it treated as a generated pair.
  if (Contains(kExplicitSorted, text) || Contains(kCountrySorted, text)) return true;
  // Only the first dot splits, so a generated suffix is exactly two labels. For "com.fj" the dot
  // is at index 3. "com" is a second-level label and "fj" a country label, so the text is in the
  // set. For "a.com.fj" the part before the dot is "a", which fails.
  const size_t dot = text.find('.');
  // Both halves must match exactly. ".fj" gives an empty first half and "com." an empty second
  // half, and neither is in its list, so both texts are rejected. Because of short-circuit
  // evaluation, the country lookup runs only after the second-level half matches.
  return dot != std::string_view::npos && Contains(kSecondLevelSorted, text.substr(0, dot)) &&
         Contains(kCountrySorted, text.substr(dot + 1));
}

}  // namespace

bool IsPublicSuffix(const char* text) {
  // The null check must come first, because the string_view constructor below measures the text up
  // to its terminating zero.
  if (text == nullptr) return false;
  // The view ends at the first zero byte, so this overload can never see past an embedded zero.
  return InSet(std::string_view(text));
}

// The view borrows the QrvString's bytes only for this one lookup. Its length comes from Length()
// rather than a scan for the terminator.
bool IsPublicSuffix(const QrvString& text) {
  // Lookups are exact: a text with an embedded zero byte is not a suffix.
  return InSet(std::string_view(text.CStr(), static_cast<size_t>(text.Length())));
}
