// Fixture for check_portability.sh: a *_linux file is a platform layer.
const char *kCards = "/proc/asound/cards";
