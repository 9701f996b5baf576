// A veth pair with one end in a network namespace of its own, for tests against the real
// Linux stack. The outer end stays in our namespace without any address (a simulated adapter
// opens it through an AF_PACKET port); the inner end gets the peer's address and MAC. Both
// ends have transmit checksum offload off, so frames on the wire carry real checksums, and
// IPv6 off, so no router solicitations mix in. Everything is removed again by the destructor.
// Commands are started without a shell. Needs root.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TbVethNamespace {
 public:
  // aInnerCidr such as "192.168.77.1/24"; aInnerMac such as "02:00:00:77:00:01".
  TbVethNamespace(const std::string& aInnerCidr, const std::string& aInnerMac);
  ~TbVethNamespace();
  TbVethNamespace(const TbVethNamespace&) = delete;
  TbVethNamespace& operator=(const TbVethNamespace&) = delete;

  // False (with the reason) when the pair could not be made.
  bool IsReady() const { return mReady; }
  const std::string& Failure() const { return mFailure; }
  const std::string& Namespace() const { return mNamespace; }
  const std::string& OuterInterface() const { return mOuter; }
  const std::string& InnerInterface() const { return mInner; }

  // Runs a program (found on PATH) to its end; its exit status, -1 when it could not start.
  static int Run(const std::vector<std::string>& aArguments, std::string* aOutput = nullptr);
  // The same inside the namespace.
  int RunInside(const std::vector<std::string>& aArguments, std::string* aOutput = nullptr) const;
  // Starts a program inside the namespace and returns its process id (0 on failure).
  pid_t StartInside(const std::vector<std::string>& aArguments, const std::string& aLogFile) const;
  // Stops a process started by StartInside and reaps it.
  static void Stop(pid_t aProcess);
  // A socket created inside the namespace (it stays there); -1 on failure.
  int SocketInside(int aDomain, int aType, int aProtocol) const;

  // True when this process may create namespaces (root).
  static bool CanCreate();

 private:
  bool Step(const std::vector<std::string>& aArguments);

  std::string mNamespace;
  std::string mOuter;
  std::string mInner;
  bool mReady = false;
  std::string mFailure;
};
