// Fixture for check_portability.sh: one finding; comments and portable texts pass.
// The old code read "/etc/velkari.conf" here.
const char *kMissing = "/nonexistent/velkari-microphone";
const char *kShare = "/usr/share/velkari/sounds";
const char *kHost = "https://velkari.example/api/";
