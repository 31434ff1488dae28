# Writes the SHA-256 digest of the portal stand-in as the binding's default.
file(SHA256 ${LIB} digest)
file(WRITE ${OUT}.tmp "// Generated: the SHA-256 digest of the portal stand-in of this build.\nextern const char kGcPortalDefaultDigest[] = \"${digest}\";\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
