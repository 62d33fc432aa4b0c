#pragma once

// The maker's addresses and the build tag, in one place. Every web page
// carries the query key "a" with a tag telling where the visit came from.
namespace MakerInfo
{
inline constexpr char webHost[] = "www.example.org";
inline constexpr char domainName[] = "example.org";
inline constexpr char supportEmail[] = "support@example.org";

inline constexpr char guidePageEnglish[] = "https://www.example.org/quillmate/guide/?a=qm-guide";
inline constexpr char guidePageFrench[] = "https://www.example.org/quillmate/guide/fr/?a=qm-guide";
inline constexpr char guidePageTraditionalChinese[] =
    "https://www.example.org/quillmate/guide/zh-hant/?a=qm-guide";
inline constexpr char guidePageSimplifiedChinese[] =
    "https://www.example.org/quillmate/guide/zh-hans/?a=qm-guide";
inline constexpr char howToPage[] = "https://www.example.org/quillmate/videos/?a=qm-howto";
inline constexpr char productPage[] = "https://www.example.org/quillmate/?a=qm-about";
inline constexpr char updatesPage[] = "https://www.example.org/quillmate/updates/?a=qm-update";

inline constexpr char shortVersion[] = "1.0";
inline constexpr char buildTag[] = "linux-1";
// The closing year is the current one.
inline constexpr char copyrightFormat[] = "Copyright © 2024-%1 The Quillmate authors. All rights reserved.";
} // namespace MakerInfo
