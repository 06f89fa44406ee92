n = int(input())
factors = [str(i) for i in range(1, n + 1) if n % i == 0]
print(" ".join(factors))
