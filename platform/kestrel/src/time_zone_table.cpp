// The zone texts of the resource table and their database zones.
#include "time_zone_table.h"

namespace Kestrel400 {

namespace {

const STimeZoneEntry g_zones[] = {
    {46000, "Africa/Monrovia"},  // (GMT, No DST) Casablanca, Monrovia
    {46002, "Europe/London"},  // (GMT, DST) Greenwich Mean Time : Dublin, Edinburgh, Lisbon, London
    {46004, "Europe/Berlin"},  // (GMT+01:00, DST) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna
    {46006, "Europe/Budapest"},  // (GMT+01:00, DST) Belgrade, Bratislava, Budapest, Ljubljana, Prague
    {46008, "Europe/Paris"},  // (GMT+01:00, DST) Brussels, Copenhagen, Madrid, Paris
    {46010, "Europe/Warsaw"},  // (GMT+01:00, DST) Sarajevo, Skopje, Sofija, Vilnius, Warsaw, Zagreb
    {46012, "Africa/Lagos"},  // (GMT+01:00, No DST) West Central Africa
    {46014, "Europe/Athens"},  // (GMT+02:00, DST) Athens, Istanbul, Minsk
    {46016, "Europe/Bucharest"},  // (GMT+02:00, DST) Bucharest
    {46018, "Africa/Cairo"},  // (GMT+02:00, DST) Cairo
    {46020, "Africa/Johannesburg"},  // (GMT+02:00, No DST) Harare, Pretoria
    {46022, "Europe/Helsinki"},  // (GMT+02:00, DST) Helsinki, Kyiv, Riga, Tallinn
    {46024, "Asia/Jerusalem"},  // (GMT+02:00, No DST) Jerusalem
    {46026, "Asia/Baghdad"},  // (GMT+03:00, DST) Baghdad
    {46028, "Asia/Riyadh"},  // (GMT+03:00, No DST) Kuwait, Riyadh
    {46030, "Europe/Moscow"},  // (GMT+03:00, DST) Moscow, St. Petersburg, Volgograd
    {46032, "Africa/Nairobi"},  // (GMT+03:00, No DST) Nairobi
    {46034, "Asia/Tehran"},  // (GMT+03:30, DST) Tehran
    {46036, "Asia/Dubai"},  // (GMT+04:00, No DST) Abu Dhabi, Muscat
    {46038, "Asia/Tbilisi"},  // (GMT+04:00, DST) Baku, Tbilisi, Yerevan
    {46040, "Asia/Kabul"},  // (GMT+04:30, No DST) Kabul
    {46042, "Asia/Yekaterinburg"},  // (GMT+05:00, DST) Ekaterinburg
    {46044, "Asia/Karachi"},  // (GMT+05:00, No DST) Islamabad, Karachi, Tashkent
    {46046, "Asia/Kolkata"},  // (GMT+05:30, No DST) Calcutta, Chennai, Mumbai, New Delhi
    {46048, "Asia/Kathmandu"},  // (GMT+05:45, No DST) Kathmandu
    {46050, "Asia/Novosibirsk"},  // (GMT+06:00, DST) Almaty, Novosibirsk
    {46052, "Asia/Dhaka"},  // (GMT+06:00, No DST) Astana, Dhaka
    {46054, "Asia/Colombo"},  // (GMT+06:00, No DST) Sri Jayawardenepura
    {46056, "Asia/Yangon"},  // (GMT+06:30, No DST) Rangoon
    {46058, "Asia/Bangkok"},  // (GMT+07:00, No DST) Bangkok, Hanoi, Jakarta
    {46060, "Asia/Krasnoyarsk"},  // (GMT+07:00, DST) Krasnoyarsk
    {46062, "Asia/Shanghai"},  // (GMT+08:00, No DST) Beijing, Chongqing, Hong Kong, Urumqi
    {46064, "Asia/Irkutsk"},  // (GMT+08:00, DST) Irkutsk, Ulaan Bataar
    {46066, "Asia/Singapore"},  // (GMT+08:00, No DST) Kuala Lumpur, Singapore
    {46068, "Australia/Perth"},  // (GMT+08:00, No DST) Perth
    {46070, "Asia/Taipei"},  // (GMT+08:00, No DST) Taipei
    {46072, "Asia/Tokyo"},  // (GMT+09:00, No DST) Osaka, Sapporo, Tokyo
    {46074, "Asia/Seoul"},  // (GMT+09:00, No DST) Seoul
    {46076, "Asia/Yakutsk"},  // (GMT+09:00, DST) Yakutsk
    {46078, "Australia/Adelaide"},  // (GMT+09:30, DST) Adelaide
    {46080, "Australia/Darwin"},  // (GMT+09:30, No DST) Darwin
    {46082, "Australia/Brisbane"},  // (GMT+10:00, No DST) Brisbane
    {46084, "Australia/Sydney"},  // (GMT+10:00, DST) Canberra, Melbourne, Sydney
    {46086, "Pacific/Port_Moresby"},  // (GMT+10:00, No DST) Guam, Port Moresby
    {46088, "Australia/Hobart"},  // (GMT+10:00, DST) Hobart
    {46090, "Asia/Vladivostok"},  // (GMT+10:00, DST) Vladivostok
    {46092, "Pacific/Guadalcanal"},  // (GMT+11:00, No DST) Magadan, Solomon Is., New Caledonia
    {46094, "Pacific/Auckland"},  // (GMT+12:00, DST) Auckland, Wellington
    {46096, "Pacific/Fiji"},  // (GMT+12:00, No DST) Fiji, Kamchatka, Marshall Is.
    {46098, "Pacific/Tongatapu"},  // (GMT+13:00, No DST) Nuku'alofa
    {46100, "Atlantic/Cape_Verde"},  // (GMT-01:00, No DST) Cape Verde Is.
    {46102, "Atlantic/Azores"},  // (GMT-01:00, DST) Azores
    {46104, "Atlantic/South_Georgia"},  // (GMT-02:00, DST) Mid-Atlantic
    {46106, "America/Nuuk"},  // (GMT-03:00, DST) Greenland
    {46108, "America/Argentina/Buenos_Aires"},  // (GMT-03:00, No DST) Buenos Aires, Georgetown
    {46110, "America/Sao_Paulo"},  // (GMT-03:00, DST) Brasilia
    {46112, "America/St_Johns"},  // (GMT-03:30, DST) Newfoundland
    {46114, "America/Santiago"},  // (GMT-04:00, DST) Santiago
    {46116, "America/Caracas"},  // (GMT-04:00, No DST) Caracas, La Paz
    {46118, "America/Halifax"},  // (GMT-04:00, DST) Atlantic Time (Canada)
    {46120, "America/Indiana/Indianapolis"},  // (GMT-05:00, No DST) Indiana (East)
    {46122, "America/New_York"},  // (GMT-05:00, DST) Eastern Time (US & Canada)
    {46124, "America/Bogota"},  // (GMT-05:00, No DST) Bogota, Lima, Quito
    {46126, "America/Regina"},  // (GMT-06:00, No DST) Saskatchewan
    {46128, "America/Mexico_City"},  // (GMT-06:00, DST) Guadalajara, Mexico City, Monterrey
    {46130, "America/Chicago"},  // (GMT-06:00, DST) Central Time (US & Canada)
    {46132, "America/Guatemala"},  // (GMT-06:00, No DST) Central America
    {46134, "America/Denver"},  // (GMT-07:00, DST) Mountain Time (US & Canada)
    {46136, "America/Phoenix"},  // (GMT-07:00, No DST) Arizona
    {46138, "America/Los_Angeles"},  // (GMT-08:00, DST) Pacific Time (US & Canada); Tijuana
    {46140, "America/Anchorage"},  // (GMT-09:00, DST) Alaska
    {46142, "Pacific/Honolulu"},  // (GMT-10:00, No DST) Hawaii
    {46144, "Pacific/Pago_Pago"},  // (GMT-11:00, No DST) Midway Island, Samoa
    {46146, "Etc/GMT+12"},  // (GMT-12:00, No DST) Eniwetok, Kwajalein
};

}  // namespace

std::span<const STimeZoneEntry> TimeZoneTable() { return g_zones; }

}  // namespace Kestrel400
