s = input()
nums = sorted(int(x) for x in s.split(","))
print(",".join(str(x) for x in nums))
